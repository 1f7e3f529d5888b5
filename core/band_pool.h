#pragma once
// Worker threads shared by the whole process for splitting one large job (a plane of a volume)
// into bands of rows. Starting and joining threads for every plane costs more than a small plane
// takes, and several samplers in one process would otherwise each start as many threads as
// there are cores.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class BandPool {
public:
    // Up to `workers` threads besides the caller; they are started when first needed.
    explicit BandPool(unsigned workers);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // The process's pool: one worker fewer than the cores, at most seven.
    static BandPool& Shared();

    // Calls body(first, last) over disjoint ranges covering [0, count), each exactly once: bands
    // of `band` items on the calling thread and the free workers, or the whole range on the
    // calling thread when it is one band. Returns when all are done.
    // Threads the system refuses are done without, and a pool busy with another caller's job
    // leaves this one to the calling thread alone, as it does a job started inside a band. An
    // exception of body is rethrown here after the other bands are finished.
    template <class Body>
    void Run(int count, int band, const Body& body) {
        RunBands(
            count, band,
            [](const void* b, int first, int last) { (*static_cast<const Body*>(b))(first, last); },
            &body);
    }

    // Threads running now besides the caller.
    unsigned Workers();

private:
    using BandFunction = void (*)(const void* body, int first, int last);

    // The bands are dealt out in shares, one a thread: each thread takes the bands of its own
    // share first and then helps with the others'. A thread so finds the bands of the same
    // rows call after call, with the rows still in its core's cache from the last call.
    static constexpr int kMaxShares = 8;
    struct Share {
        alignas(64) std::atomic<int64_t> next{0};  // on its own cache line: taken per band
        int64_t end = 0;
    };

    // The job being run; its fields are written only while no worker is inside it.
    struct Job {
        int count = 0;
        int band = 1;
        int shares = 1;
        BandFunction function = nullptr;
        const void* body = nullptr;
        Share share[kMaxShares];
        std::exception_ptr error;  // under lock_
    };

    void RunBands(int count, int band, BandFunction function, const void* body);
    void StartMissingWorkers();
    // `slot`: 0 the caller, 1 on the workers; a thread's own share is its slot's.
    void WorkerLoop(unsigned slot);
    void Work(unsigned slot);
    // Waits for a job after `seen`, watching a little while before sleeping: the views ask for
    // their planes one right after another, and waking a sleeping thread costs more than a small
    // plane. False when the pool ends.
    bool AwaitNextJob(uint64_t seen);
    // Waits until no worker is inside the closed job; sleeps after a little while, so that a
    // worker the system has set aside gets the core back sooner on a busy machine.
    void AwaitWorkersOut();
    void Leave();

    const unsigned wanted_;
    std::mutex jobLock_;  // one job at a time
    Job job_;
    // A worker counts itself inside before it looks whether the job is open; the caller closes
    // the job before it waits for the count to fall to 0. So a worker either sees the job
    // closed or is waited for, and none ever waits for a lock to join.
    alignas(64) std::atomic<bool> open_{false};
    std::atomic<int> inside_{0};
    alignas(64) std::atomic<uint64_t> generation_{0};  // counts jobs; watched by idle workers
    std::atomic<bool> stopping_{false};
    alignas(64) std::mutex lock_;   // guards the threads, the error and the sleeping
    std::condition_variable wake_;  // a new job or the end
    std::atomic<int> sleepers_{0};
    std::condition_variable done_;  // the last worker left the job
    std::atomic<bool> callerWaiting_{false};
    std::vector<std::thread> threads_;
};
