/*
 * Writes the slices of several series on background threads while the caller goes on cutting. Push
 * copies the pixels into a queue bounded by a byte budget, WriterLoop takes them out and writes
 * them, and FinishSeries waits for a series to drain and reports whether it all succeeded. One
 * mutex guards the shared state and is released for copying, clearing and writing. work_ wakes the
 * writers; settled_ wakes those waiting for budget, a clearing or the end of a series. Without any
 * writer thread the same calls do the work directly.
 */
#include "export/engine/slice_file_queue.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace {

// Lack of memory becomes an ordinary failed write; an exception leaving a writer thread would end
// the program.
bool WriteOrFail(const SliceFileFormat& format, const std::string& name, const void* pixels) {
    try {
        return WriteSliceFile(format, name, pixels);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A failed removal of old files is not reported: the series is then written over what is left,
// as after a removal that stops at a file it cannot remove.
void Clear(const std::function<void()>& clearing) {
    try {
        clearing();
    } catch (const std::exception&) {}
}

}  // namespace

SliceFileQueue::SliceFileQueue(unsigned writers, size_t budgetBytes) : budget_(budgetBytes) {
    for (unsigned i = 0; i < writers; ++i) {
        try {
            writers_.emplace_back([this] { WriterLoop(); });
        } catch (const std::system_error&) {
            // The queue runs with the threads it got, and with none at all Push writes in the
            // caller's thread.
            break;
        }
    }
}

SliceFileQueue::~SliceFileQueue() {
    {
        // Set under the lock, so that a writer cannot miss it between testing its condition and
        // going to sleep. The writers still empty both queues before the joins return.
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    work_.notify_all();
    for (std::thread& writer : writers_) writer.join();
}

int SliceFileQueue::BeginSeries(std::function<void()> clearing) {
    std::unique_lock<std::mutex> hold(lock_);
    const int series = int(series_.size());
    series_.emplace_back();
    if (!clearing) return series;
    if (writers_.empty()) {
        hold.unlock();
        Clear(clearing);
        return series;
    }
    clearings_.push_back(Clearing{series, std::move(clearing)});
    series_.back().cleared = false;
    // The clearing counts as outstanding work, so FinishSeries waits for it even if no slice
    // follows.
    ++series_.back().waiting;
    hold.unlock();
    work_.notify_one();
    return series;
}

// True from a queue with writers means only that the slice was accepted; whether it was written
// shows in FinishSeries. False may also stem from an earlier slice of the series.
bool SliceFileQueue::Push(int series, const std::shared_ptr<const SliceFileFormat>& format,
                          std::string name, const void* pixels, size_t bytes) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!Valid(series) || series_[size_t(series)].failed) return false;
    if (writers_.empty()) {
        hold.unlock();
        const bool written = WriteOrFail(*format, name, pixels);
        hold.lock();
        if (!written) series_[size_t(series)].failed = true;
        return written;
    }
    // A slice larger than the whole budget is let through once nothing else is held; otherwise it
    // would wait forever.
    settled_.wait(hold, [&] { return held_ == 0 || held_ + bytes <= budget_; });
    // Looked up again after each wait: a series begun meanwhile may have moved the states.
    SeriesState* state = &series_[size_t(series)];
    if (state->failed) return false;
    std::vector<uint8_t> buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    }
    // Budget and count are taken before the lock is released for the copy, so other pushes see the
    // bytes as used and FinishSeries cannot return too early.
    held_ += bytes;
    ++state->waiting;
    hold.unlock();
    bool copied = true;
    try {
        const auto* first = static_cast<const uint8_t*>(pixels);
        buffer.assign(first, first + bytes);
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    hold.lock();
    if (copied) {
        try {
            slices_.push_back(Slice{series, format, std::move(name), std::move(buffer)});
        } catch (const std::bad_alloc&) {
            copied = false;
        }
    }
    // Gives back what was reserved above and wakes the waiters, as no writer will ever settle this
    // slice.
    if (!copied) {
        state = &series_[size_t(series)];
        held_ -= bytes;
        --state->waiting;
        state->failed = true;
        settled_.notify_all();
        return false;
    }
    hold.unlock();
    work_.notify_one();
    return true;
}

void SliceFileQueue::AwaitCleared(int series) {
    std::unique_lock<std::mutex> hold(lock_);
    if (Valid(series)) settled_.wait(hold, [&] { return series_[size_t(series)].cleared; });
}

bool SliceFileQueue::FinishSeries(int series) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!Valid(series)) return false;
    settled_.wait(hold, [&] { return series_[size_t(series)].waiting == 0; });
    return !series_[size_t(series)].failed;
}

void SliceFileQueue::WriterLoop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        work_.wait(hold, [&] { return !clearings_.empty() || !slices_.empty() || ending_; });
        // Clearings go before slices, so old files are removed before the new ones of that series
        // are written.
        if (!clearings_.empty()) {
            Clearing clearing = std::move(clearings_.front());
            clearings_.pop_front();
            hold.unlock();
            Clear(clearing.work);
            hold.lock();
            SeriesState& state = series_[size_t(clearing.series)];
            state.cleared = true;
            --state.waiting;
            settled_.notify_all();
            continue;
        }
        // The end comes only once everything queued is taken.
        if (slices_.empty()) return;
        Slice slice = std::move(slices_.front());
        slices_.pop_front();
        const size_t s = size_t(slice.series);
        // Its clearing is under way on another writer: clearings are taken first.
        settled_.wait(hold, [&] { return series_[s].cleared; });
        bool written = false;
        // Slices of a failed series are not written, but they still pass through the bookkeeping
        // below, or their budget and count would never be released.
        if (!series_[s].failed) {
            hold.unlock();
            written = WriteOrFail(*slice.format, slice.name, slice.pixels.data());
            hold.lock();
        }
        if (!written) series_[s].failed = true;
        --series_[s].waiting;
        // The size must be read before the buffer is moved to the spares, where a later Push
        // reuses its memory.
        held_ -= slice.pixels.size();
        try {
            spare_.push_back(std::move(slice.pixels));
        } catch (const std::bad_alloc&) {}
        settled_.notify_all();
    }
}
