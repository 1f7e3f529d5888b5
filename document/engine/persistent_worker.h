#pragma once
// One thread kept for a run of jobs: handing it a job wakes it at once, and the end of the job
// wakes whoever waits for it at once (condition variables both ways, no polling). The thread is
// made on the first job and ends with Stop, so its owner decides when nothing of it is left.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class PersistentWorker {
public:
    PersistentWorker() = default;
    PersistentWorker(const PersistentWorker&) = delete;
    PersistentWorker& operator=(const PersistentWorker&) = delete;
    ~PersistentWorker() { Stop(); }

    // Hands `job` to the thread (made now when none is kept); its result is the job's exit code.
    // False when no thread could be made or the previous job has not ended.
    bool Start(std::function<int()> job);
    // Waits up to `period` for the job to end; true when it has ended (or none was handed).
    bool WaitFor(std::chrono::microseconds period);
    // A job has been handed and has not ended.
    bool Running();
    // Waits for the job without time-out; its exit code (0 when none ran).
    int Join();
    // Waits for the job, then ends and joins the thread. The exit code stays readable by Join.
    void Stop();

private:
    void Serve();

    std::thread thread_;
    std::mutex lock_;
    std::condition_variable handed_;
    std::condition_variable ended_;
    std::function<int()> job_;
    bool done_ = true;
    bool quit_ = false;
    int exitCode_ = 0;
};
