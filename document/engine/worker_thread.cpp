/*
 * A job's exit code and end flag pass from the worker to its starter under one mutex, so a poll or
 * a join sees them as a pair.
 */
#include "document/engine/worker_thread.h"

#include <system_error>

bool WorkerThread::Start(std::function<int()> body) {
    if (thread_.joinable()) return false;
    {
        // The flag is cleared before the thread exists; cleared later, it could wipe out the end
        // of a job that finished at once.
        std::lock_guard<std::mutex> guard(lock_);
        done_ = false;
        exitCode_ = 0;
    }
    try {
        thread_ = std::thread([this, body = std::move(body)] {
            const int code = body();
            std::lock_guard<std::mutex> guard(lock_);
            exitCode_ = code;
            done_ = true;
            ended_.notify_all();
        });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
        return false;
    }
    return true;
}

bool WorkerThread::WaitFor(std::chrono::milliseconds period) {
    std::unique_lock<std::mutex> guard(lock_);
    return ended_.wait_for(guard, period, [this] { return done_; });
}

int WorkerThread::Join() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> guard(lock_);
    return exitCode_;
}
