#include "document/engine/slice_fill_watch.h"

#include <algorithm>

void SliceFillWatch::RecyclePages(const SlabPageRecycler& recycler) {
    const std::lock_guard lock(mutex_);
    recycler_ = recycler;
    recycling_ = true;
}

bool SliceFillWatch::Stopped() {
    const std::lock_guard lock(mutex_);
    return abandoned_;
}

void SliceFillWatch::Reading(int32_t first, int32_t end) {
    std::unique_lock lock(mutex_);
    if (!recycling_) return;
    // A sampler waiting for these slices has its wait raised past them, so this never waits
    // for it.
    changed_.wait(lock, [&] {
        return abandoned_ || samplingEnded_ || !recycler_.Moving() || end <= awaited_ + ahead_ ||
               recycler_.Covers(first, end);
    });
    if (!abandoned_ && !samplingEnded_) recycler_.Prepare(first, end);
}

void SliceFillWatch::Filled(int32_t end) {
    {
        const std::lock_guard lock(mutex_);
        if (end > filled_) filled_ = end;
    }
    changed_.notify_all();
}

void SliceFillWatch::Finish(bool ok) {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        ok_ = ok;
    }
    changed_.notify_all();
}

bool SliceFillWatch::Await(int32_t end) {
    std::unique_lock lock(mutex_);
    if (end > awaited_) {
        if (awaited_ > 0) ahead_ = std::max(ahead_, 4 * (end - awaited_));
        awaited_ = end;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return filled_ >= end || finished_; });
    return filled_ >= end || ok_;
}

void SliceFillWatch::Release(int32_t below) {
    {
        const std::lock_guard lock(mutex_);
        recycler_.Release(below);
    }
    changed_.notify_all();
}

void SliceFillWatch::SamplingEnded() {
    {
        const std::lock_guard lock(mutex_);
        samplingEnded_ = true;
    }
    changed_.notify_all();
}

void SliceFillWatch::Abandon() {
    {
        const std::lock_guard lock(mutex_);
        if (!finished_) abandoned_ = true;
    }
    changed_.notify_all();
}

bool SliceFillWatch::Abandoned() {
    const std::lock_guard lock(mutex_);
    return abandoned_;
}
