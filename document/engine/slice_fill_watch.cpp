/*
 * Carries a rising slice count and a final result from the reading thread to waiting ones, and a
 * stop flag back, all under one mutex.
 */
#include "document/engine/slice_fill_watch.h"

bool SliceFillWatch::Stopped() {
    const std::lock_guard lock(mutex_);
    return abandoned_;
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
    changed_.wait(lock, [&] { return filled_ >= end || finished_; });
    // Filled slices count even after a failed end: with filled_ 8 and ok_ false, Await(8) is true,
    // Await(9) false.
    return filled_ >= end || ok_;
}

void SliceFillWatch::Abandon() {
    const std::lock_guard lock(mutex_);
    // Wakes no waiter: Await still returns only through Filled or Finish.
    if (!finished_) abandoned_ = true;
}

bool SliceFillWatch::Abandoned() {
    const std::lock_guard lock(mutex_);
    return abandoned_;
}
