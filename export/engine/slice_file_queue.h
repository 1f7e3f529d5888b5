#pragma once
// Slices of several series written on threads of their own, so that a caller cutting series one
// after another goes on with the next while the files of the last are still being written: new
// files in different folders are made at once, where files of one folder would mostly wait for
// each other. The queued pixels are held up to a budget; a push beyond it waits for room.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/engine/slice_file.h"

class SliceFileQueue {
public:
    // Up to `writers` threads (without any the system gives, the work is done in the calls that
    // hand it over); at most `budgetBytes` of pixels waiting, or one slice when it is larger.
    SliceFileQueue(unsigned writers, size_t budgetBytes);
    // Writes every file still queued first.
    ~SliceFileQueue();
    SliceFileQueue(const SliceFileQueue&) = delete;
    SliceFileQueue& operator=(const SliceFileQueue&) = delete;

    // A new series, numbered from 0. `clearing` (the removal of the series' old files) is done
    // before any of its files is written, ahead of the files of series begun earlier, which
    // must therefore lie elsewhere; what it throws is dropped.
    int BeginSeries(std::function<void()> clearing = {});
    // Queues a copy of `bytes` bytes of pixels to be written under `name`. False, with nothing
    // queued, once a file of the series could not be written: a series stops at its first
    // failure, as one written file by file does (files of it already being written go on).
    bool Push(int series, const std::shared_ptr<const SliceFileFormat>& format, std::string name,
              const void* pixels, size_t bytes);
    // Waits until the series' clearing is done.
    void AwaitCleared(int series);
    // Waits until the series' clearing is done and its queued files are written or dropped;
    // false when one of them could not be written.
    bool FinishSeries(int series);

private:
    struct Slice {
        int series = 0;
        std::shared_ptr<const SliceFileFormat> format;
        std::string name;
        std::vector<uint8_t> pixels;
    };
    struct Clearing {
        int series = 0;
        std::function<void()> work;
    };
    struct SeriesState {
        int waiting = 0;  // its clearing and slices, queued or under way
        bool cleared = true;
        bool failed = false;
    };

    void WriterLoop();
    bool Valid(int series) const { return series >= 0 && size_t(series) < series_.size(); }

    const size_t budget_;
    std::mutex lock_;
    std::condition_variable work_;     // a clearing or slice queued, or the end
    std::condition_variable settled_;  // a clearing done, a slice written or dropped
    std::deque<Clearing> clearings_;
    std::deque<Slice> slices_;
    std::vector<SeriesState> series_;
    std::vector<std::vector<uint8_t>> spare_;  // buffers of written slices, used again
    size_t held_ = 0;                          // pixel bytes queued or being written
    bool ending_ = false;
    std::vector<std::thread> writers_;
};
