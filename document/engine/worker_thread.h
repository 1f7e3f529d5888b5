#pragma once
// One worker thread whose starter polls it: the wait for the next poll ends at once when the
// worker does, so a short job never waits out a poll period.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread() { Join(); }

    // Runs `body` on a new thread; its result is the exit code. False when no thread could be
    // made or one is still held.
    bool Start(std::function<int()> body);
    // Waits up to `period` for the worker to end; true when it has ended (or none runs).
    bool WaitFor(std::chrono::milliseconds period);
    bool Running() const { return thread_.joinable(); }
    // Waits for the worker without time-out; its exit code (0 when none ran).
    int Join();

private:
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = true;
    int exitCode_ = 0;
};
