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

// Set while this thread runs bands of a job: a job it starts from inside one (a plane sampled
// within a band of planes) is done on this thread, never by waiting for the pool it is part of.
thread_local bool tInsideBand = false;

}  // namespace

BandPool::BandPool(unsigned workers) : wanted_(workers) { threads_.reserve(workers); }

BandPool::~BandPool() {
    stopping_ = true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        wake_.notify_all();
    }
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
            const auto slot = unsigned(threads_.size()) + 1;
            threads_.emplace_back([this, slot] { WorkerLoop(slot); });
        } catch (const std::system_error&) {
            return;  // the system has no thread for us now: the bands run on those there are
        }
    }
}

// Takes bands until none is left. A failing band stops the hand-out of further bands and keeps
// the first exception for the caller.
void BandPool::Work(unsigned slot) {
    Job& job = job_;
    tInsideBand = true;
    try {
        for (int k = 0; k < job.shares; ++k) {
            Share& share = job.share[(int(slot) + k) % job.shares];
            for (int64_t first = share.next.fetch_add(job.band); first < share.end;
                 first = share.next.fetch_add(job.band))
                job.function(job.body, int(first), int(std::min(first + job.band, share.end)));
        }
    } catch (...) {
        for (int k = 0; k < job.shares; ++k) job.share[k].next.store(job.share[k].end);
        std::lock_guard<std::mutex> guard(lock_);
        if (!job.error) job.error = std::current_exception();
    }
    tInsideBand = false;
}

bool BandPool::AwaitNextJob(uint64_t seen) {
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (int k = 1; generation_ == seen && !stopping_; ++k) {
        Pause();
        if (k % 64 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    if (stopping_) return false;
    if (generation_ != seen) return true;
    std::unique_lock<std::mutex> guard(lock_);
    ++sleepers_;
    wake_.wait(guard, [&] { return stopping_ || generation_ != seen; });
    --sleepers_;
    return !stopping_;
}

void BandPool::WorkerLoop(unsigned slot) {
    uint64_t seen = generation_;
    while (AwaitNextJob(seen)) {
        seen = generation_;
        ++inside_;
        if (open_) Work(slot);
        Leave();
    }
}

void BandPool::Leave() {
    if (inside_.fetch_sub(1) == 1 && callerWaiting_) {
        std::lock_guard<std::mutex> guard(lock_);
        done_.notify_all();
    }
}

void BandPool::AwaitWorkersOut() {
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (int k = 1; inside_ != 0; ++k) {
        Pause();
        if (k % 64 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    if (inside_ == 0) return;
    std::unique_lock<std::mutex> guard(lock_);
    callerWaiting_ = true;
    done_.wait(guard, [&] { return inside_ == 0; });
    callerWaiting_ = false;
}

void BandPool::RunBands(int count, int band, BandFunction function, const void* body) {
    if (count <= 0) return;
    band = std::max(band, 1);
    if (tInsideBand || count <= band || wanted_ == 0) {
        function(body, 0, count);
        return;
    }
    std::unique_lock<std::mutex> one(jobLock_, std::try_to_lock);
    if (!one.owns_lock()) {
        function(body, 0, count);
        return;
    }
    StartMissingWorkers();
    job_.count = count;
    job_.band = band;
    job_.function = function;
    job_.body = body;
    // Whole bands to each share, so that bands begin where they would in one run of them.
    const int64_t bands = (int64_t(count) + band - 1) / band;
    job_.shares = int(std::min<int64_t>({bands, int64_t(wanted_) + 1, kMaxShares}));
    for (int k = 0; k < job_.shares; ++k) {
        job_.share[k].next = bands * k / job_.shares * band;
        job_.share[k].end = std::min<int64_t>(bands * (k + 1) / job_.shares * band, count);
    }
    job_.error = nullptr;
    open_ = true;
    ++generation_;
    if (sleepers_ > 0) {
        std::lock_guard<std::mutex> guard(lock_);
        wake_.notify_all();
    }
    Work(0);
    open_ = false;
    AwaitWorkersOut();  // those still inside are finishing their last band
    if (job_.error) std::rethrow_exception(job_.error);
}
