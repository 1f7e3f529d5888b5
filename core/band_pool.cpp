#include "core/band_pool.h"

#include <algorithm>
#include <atomic>
#include <system_error>

struct BandPool::Job {
    int count = 0;
    int band = 1;
    BandFunction function = nullptr;
    const void* body = nullptr;
    std::atomic<int64_t> next{0};
    int inside = 0;  // workers taking part, under lock_
    std::exception_ptr error;
};

// Takes bands until none is left. A failing band stops the hand-out of further bands and keeps
// the first exception for the caller.
void BandPool::Work(Job& job) {
    try {
        for (int64_t first = job.next.fetch_add(job.band); first < job.count;
             first = job.next.fetch_add(job.band))
            job.function(job.body, int(first), int(std::min<int64_t>(first + job.band, job.count)));
    } catch (...) {
        job.next.store(job.count);
        std::lock_guard<std::mutex> guard(lock_);
        if (!job.error) job.error = std::current_exception();
    }
}

BandPool::BandPool(unsigned workers) : wanted_(workers) { threads_.reserve(workers); }

BandPool::~BandPool() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

BandPool& BandPool::Shared() {
    static BandPool pool(std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1);
    return pool;
}

unsigned BandPool::Workers() {
    std::lock_guard<std::mutex> guard(lock_);
    return unsigned(threads_.size());
}

void BandPool::StartMissingWorkers() {
    std::lock_guard<std::mutex> guard(lock_);
    while (threads_.size() < wanted_) {
        try {
            threads_.emplace_back([this] { WorkerLoop(); });
        } catch (const std::system_error&) {
            return;  // the system has no thread for us now: the bands run on those there are
        }
    }
}

void BandPool::WorkerLoop() {
    std::unique_lock<std::mutex> guard(lock_);
    uint64_t seen = generation_;
    for (;;) {
        wake_.wait(guard, [&] { return stopping_ || (job_ && generation_ != seen); });
        if (stopping_) return;
        seen = generation_;
        Job* job = job_;
        ++job->inside;
        guard.unlock();
        Work(*job);
        guard.lock();
        if (--job->inside == 0) idle_.notify_all();
    }
}

void BandPool::RunBands(int count, int band, BandFunction function, const void* body) {
    if (count <= 0) return;
    band = std::max(band, 1);
    std::unique_lock<std::mutex> one(jobLock_, std::try_to_lock);
    if (!one.owns_lock() || count <= band || wanted_ == 0) {
        function(body, 0, count);
        return;
    }
    StartMissingWorkers();
    Job job;
    job.count = count;
    job.band = band;
    job.function = function;
    job.body = body;
    {
        std::lock_guard<std::mutex> guard(lock_);
        job_ = &job;
        ++generation_;
    }
    wake_.notify_all();
    Work(job);
    {
        std::unique_lock<std::mutex> guard(lock_);
        job_ = nullptr;
        idle_.wait(guard, [&] { return job.inside == 0; });
    }
    if (job.error) std::rethrow_exception(job.error);
}
