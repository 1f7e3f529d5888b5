#include "core/band_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Long enough to bridge the calls of one navigation step, short against a frame.
constexpr auto kWatch = std::chrono::microseconds(100);

}  // namespace

struct BandPool::Job {
    int count = 0;
    int band = 1;
    BandFunction function = nullptr;
    const void* body = nullptr;
    std::atomic<int64_t> next{0};
    std::atomic<int> inside{0};  // workers taking part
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

void BandPool::AwaitNextJob(uint64_t seen) {
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (int k = 1; generation_.load(std::memory_order_acquire) == seen && !stopping_; ++k) {
        Pause();
        if (k % 64 == 0 && std::chrono::steady_clock::now() > until) return;
    }
}

void BandPool::WorkerLoop() {
    std::unique_lock<std::mutex> guard(lock_);
    uint64_t seen = generation_;
    for (;;) {
        auto ready = [&] { return stopping_ || (job_ && generation_ != seen); };
        if (!ready()) {
            guard.unlock();
            AwaitNextJob(seen);
            guard.lock();
            wake_.wait(guard, ready);
        }
        if (stopping_) return;
        seen = generation_;
        Job* job = job_;
        job->inside.fetch_add(1);
        guard.unlock();
        Work(*job);
        job->inside.fetch_sub(1, std::memory_order_release);  // the job may end from here on
        guard.lock();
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
        std::lock_guard<std::mutex> guard(lock_);
        job_ = nullptr;  // no worker joins from here on
    }
    // Those inside are finishing their last band.
    for (int k = 1; job.inside.load(std::memory_order_acquire) != 0; ++k) {
        Pause();
        if (k % 1024 == 0) std::this_thread::yield();
    }
    if (job.error) std::rethrow_exception(job.error);
}
