/*
 * Runs handed jobs one after another on a single kept thread. `lock_` guards the job, the flags
 * and the exit code; a job in `job_` wakes the thread, and `done_` wakes the waiters. Stop may be
 * followed by another Start, which makes a new thread.
 */
#include "document/engine/persistent_worker.h"

#include <system_error>

bool PersistentWorker::Start(std::function<int()> job) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!done_) return false;
    if (!thread_.joinable()) {
        // Clears the request left by an earlier Stop, or the new thread would end once it had no
        // job.
        quit_ = false;
        try {
            thread_ = std::thread([this] { Serve(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    job_ = std::move(job);
    done_ = false;
    exitCode_ = 0;
    guard.unlock();
    handed_.notify_one();
    return true;
}

void PersistentWorker::Serve() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        handed_.wait(guard, [this] { return quit_ || job_ != nullptr; });
        if (job_ == nullptr) return;  // quit with nothing handed
        std::function<int()> job = std::move(job_);
        job_ = nullptr;
        // Running and WaitFor need the lock, so it is not held while the job runs.
        guard.unlock();
        const int code = job();
        // What the job captured goes with it, before the waiter hears of the end.
        job = nullptr;
        guard.lock();
        exitCode_ = code;
        done_ = true;
        ended_.notify_all();
    }
}

bool PersistentWorker::WaitFor(std::chrono::microseconds period) {
    std::unique_lock<std::mutex> guard(lock_);
    return ended_.wait_for(guard, period, [this] { return done_; });
}

bool PersistentWorker::Running() {
    std::lock_guard<std::mutex> guard(lock_);
    return !done_;
}

int PersistentWorker::Join() {
    std::unique_lock<std::mutex> guard(lock_);
    ended_.wait(guard, [this] { return done_; });
    return exitCode_;
}

void PersistentWorker::Stop() {
    {
        std::unique_lock<std::mutex> guard(lock_);
        ended_.wait(guard, [this] { return done_; });
        if (!thread_.joinable()) return;
        quit_ = true;
    }
    // Joining under the lock would deadlock, as Serve needs it to see `quit_`.
    handed_.notify_one();
    thread_.join();
}
