#include "document/engine/slice_loader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "document/engine/slice_conversion.h"
#include "document/engine/worker_status.h"
#include "formats/ScratchBuffer.h"
#include "formats/failure_reasons.h"
#include "platform/c_locale.h"

namespace {

using Histogram = std::array<uint32_t, 256>;

// Slices of the run by their place d in it (source slice first + d x rz).
enum class SliceState : uint8_t { Pending, Done, Failed };

// One slice's rows in the destination.
struct SliceRows {
    uint8_t* base = nullptr;
    size_t stride = 0;
};

// The parts of the job every reader uses, worked out once.
struct Plan {
    const SliceLoadJob& job;
    int32_t count = 0;    // slices handled when nothing stops the run
    int32_t columns = 0;  // destination pixels a row
    int32_t rows = 0;     // destination rows a slice
    int32_t destinationBytes = 1;
    int32_t readBytes = 1;             // bytes a pixel the reader delivers
    size_t workStride = 0;             // a source picture's row, packed
    bool needsWork = false;            // the source is read into a work picture first
    bool mapsWindow = false;           // 16-bit samples into an 8-bit volume without averaging
    std::vector<uint8_t> windowTable;  // the display window, unless it keeps the high byte

    explicit Plan(const SliceLoadJob& j) : job(j) {}
    int32_t SourceSlice(int32_t d) const { return job.first + d * job.rz; }
    int32_t DestinationSlice(int32_t n) const {
        return job.destination.zOrigin >= 0 ? n - job.destination.zOrigin : n / job.rz;
    }
};

// What every reader reports into; the in-order count and the histogram advance together.
struct Progress {
    std::mutex lock;
    std::vector<SliceState> states;
    int32_t frontier = 0;   // slices finished in order from the first
    int32_t failedAt = -1;  // lowest failing slice
    int code = 0;
    std::string text;
    std::map<int32_t, Histogram> waiting;  // histograms of slices finished ahead of the count
    std::atomic<int32_t> next{0};
    std::atomic<bool> halted{false};
};

struct Failure {
    int code = 0;
    std::string text;
};

// One reader's buffers, made once per load (the page when the first slice needs it).
struct ReaderSpace {
    // A whole source picture: from the page allocator, so that a large one is a few huge pages
    // rather than hundreds of small ones, each of which costs a fault at its first touch, and
    // not cleared first, since every read fills it.
    ScratchBuffer work;
    std::vector<uint32_t> sums;
    Histogram histogram{};
    std::vector<uint8_t> page;  // a whole page of the store; what no slice writes stays zero
};

const char* NotReadyText(const SliceDestination& d) {
    return d.volume != nullptr ? "3D memory was not properly initialized.\n "
                               : "Memory-mapped file was not properly initialized.\n ";
}

// The rows slice k is written into. A store's page is filled in the reader's own buffer and
// written whole: nothing views the volume while the loader runs, and a page view would first
// read the blank page from the file.
bool OpenSlice(const Plan& plan, int32_t k, ReaderSpace& space, SliceRows& rows, Failure& failure) {
    const SliceDestination& d = plan.job.destination;
    const int32_t slices = d.volume != nullptr ? d.volume->slices : d.store->pageCount;
    if (k < 0 || k >= slices) {
        failure = {WorkerStatus::kEndNotReady, NotReadyText(d)};
        return false;
    }
    if (d.volume != nullptr) {
        rows = {d.volume->Row8(k, 0), static_cast<size_t>(d.volume->stride)};
        return true;
    }
    if (space.page.empty()) space.page.resize(d.store->pageSize);
    rows = {space.page.data(), d.store->stride};
    return true;
}

bool CloseSlice(const Plan& plan, int32_t k, ReaderSpace& space, Failure& failure) {
    MemManager* store = plan.job.destination.store;
    if (store == nullptr) return true;
    char error[512] = {};
    if (store->TransferPage(k, 0, 0, space.page.data(), 1, error)) return true;
    failure = {WorkerStatus::kEndNotReady, error};
    return false;
}

bool ReadPicture(const Plan& plan, int32_t n, uint8_t* into, size_t stride, Failure& failure) {
    const SliceSource& s = plan.job.source;
    const std::string name = SliceFileName(s, n);
    const int32_t number = !s.oneDataFile ? n : s.numberBySequence ? s.seqFirst + n * s.seqStep : n;
    int error = 0;
    if (ReadImageFile(name, plan.readBytes, into, s.width, s.height, nullptr,
                      s.crop ? &s.cropOrigin : nullptr, s.crop ? &s.cropSize : nullptr, &error,
                      static_cast<int>(stride), number, nullptr, 0, 0, 0, s.reader))
        return true;
    const int code = error != 0 ? error : WorkerStatus::kEndNotReady;
    failure = {code, FormatC("Failed to read %s. \nError %d: %s ", name.c_str(), code,
                             FailureReason(code))};
    return false;
}

// Reads, reduces and converts source slice n into its destination rows.
bool FillSlice(const Plan& plan, int32_t n, ReaderSpace& space, const SliceRows& out,
               Failure& failure) {
    const SliceLoadJob& job = plan.job;
    const SliceSource& s = job.source;
    if (!job.averaging) {
        if (!plan.needsWork) return ReadPicture(plan, n, out.base, out.stride, failure);
        if (!ReadPicture(plan, n, space.work.data(), plan.workStride, failure)) return false;
        if (plan.mapsWindow && plan.windowTable.empty())
            HighBytes16To8(space.work.data(), plan.workStride, s.width, s.height, out.base,
                           out.stride);
        else
            MapRows16To8(space.work.data(), plan.workStride, s.width, s.height,
                         plan.windowTable.data(), out.base, out.stride);
        return true;
    }
    std::fill(space.sums.begin(), space.sums.end(), 0u);
    for (int32_t i = 0; i < job.averagedSlices; ++i) {
        if (i > 0 && n + i >= s.seqImages) break;
        if (!ReadPicture(plan, n + i, space.work.data(), plan.workStride, failure)) return false;
        if (s.bytes == 2)
            AddBlockSums16(space.work.data(), plan.workStride, job.rx, job.ry, plan.columns,
                           plan.rows, space.sums.data());
        else
            AddBlockSums8(space.work.data(), plan.workStride, s.samples, job.rx, job.ry,
                          plan.columns, plan.rows, space.sums.data());
    }
    const auto count = static_cast<uint32_t>(job.averagedSlices * job.rx * job.ry);
    if (plan.destinationBytes == 2)
        StoreAverages16(space.sums.data(), count, plan.columns, plan.rows, out.base, out.stride);
    else
        StoreAverages8(space.sums.data(), count, s.bytes == 2 ? 8 : 0, plan.columns * s.samples,
                       plan.rows, out.base, out.stride);
    return true;
}

// Handles slice d: the stop flag first, then the file, then the histogram.
bool HandleSlice(const Plan& plan, int32_t d, const SliceLoadReport& report, ReaderSpace& space,
                 Failure& failure, bool& stopped) {
    const SliceLoadJob& job = plan.job;
    const int32_t n = plan.SourceSlice(d);
    if (job.beforeSlice) job.beforeSlice(n);
    if (report.stop->load() != 0) {
        stopped = true;
        return false;
    }
    if (job.source.skipAll) return true;
    SliceRows out;
    const int32_t k = plan.DestinationSlice(n);
    if (!OpenSlice(plan, k, space, out, failure) || !FillSlice(plan, n, space, out, failure))
        return false;
    space.histogram.fill(0);
    if (job.destination.histogram != nullptr && plan.destinationBytes == 2)
        CountHighBytes(out.base, out.stride, plan.columns, plan.rows, space.histogram.data());
    return CloseSlice(plan, k, space, failure);
}

void AddHistogram(const Histogram& from, uint32_t* into) {
    for (size_t i = 0; i < from.size(); ++i) into[i] += from[i];
}

// Records slice d's end and moves the in-order count over every slice finished.
void Finish(const Plan& plan, Progress& progress, const SliceLoadReport& report, int32_t d,
            bool done, const Failure& failure, const Histogram& histogram) {
    uint32_t* total = plan.destinationBytes == 2 ? plan.job.destination.histogram : nullptr;
    std::lock_guard<std::mutex> guard(progress.lock);
    if (!done) {
        progress.states[d] = SliceState::Failed;
        if (progress.failedAt < 0 || d < progress.failedAt) {
            progress.failedAt = d;
            progress.code = failure.code;
            progress.text = failure.text;
        }
        progress.halted = true;
        return;
    }
    progress.states[d] = SliceState::Done;
    if (total != nullptr) {
        if (d == progress.frontier)
            AddHistogram(histogram, total);
        else
            progress.waiting.emplace(d, histogram);
    }
    const int32_t before = progress.frontier;
    while (progress.frontier < plan.count &&
           progress.states[progress.frontier] == SliceState::Done) {
        if (total != nullptr && progress.frontier != d) {
            auto it = progress.waiting.find(progress.frontier);
            if (it != progress.waiting.end()) {
                AddHistogram(it->second, total);
                progress.waiting.erase(it);
            }
        }
        ++progress.frontier;
    }
    if (progress.frontier != before)
        report.status->store(WorkerStatus::Running(static_cast<uint32_t>(progress.frontier)));
}

void ReaderLoop(const Plan& plan, Progress& progress, const SliceLoadReport& report) {
    ReaderSpace space;
    Failure failure;
    bool made = false;
    try {
        const size_t picture = plan.workStride * static_cast<size_t>(plan.job.source.height);
        if (plan.needsWork && !space.work.Allocate(picture)) throw std::bad_alloc();
        if (plan.job.averaging)
            space.sums.resize(static_cast<size_t>(plan.columns) * plan.job.source.samples *
                              plan.rows);
        made = true;
    } catch (const std::exception&) {
        failure = {WorkerStatus::kEndException, "Unspecified error caught. "};
    }
    while (!progress.halted.load()) {
        const int32_t d = progress.next.fetch_add(1);
        if (d >= plan.count) return;
        bool stopped = false, done = false;
        if (made) {
            try {
                done = HandleSlice(plan, d, report, space, failure, stopped);
            } catch (...) {
                failure = {WorkerStatus::kEndException, "Unspecified error caught. "};
            }
        }
        if (stopped) {
            progress.halted = true;
            return;
        }
        Finish(plan, progress, report, d, done, failure, space.histogram);
    }
}

// Slices a reader touched past the reported count go back to zeros, as if never read.
void ClearPastCount(const Plan& plan, const Progress& progress) {
    const SliceDestination& d = plan.job.destination;
    std::vector<uint8_t> zeros;
    for (int32_t i = progress.frontier; i < plan.count; ++i) {
        if (progress.states[i] == SliceState::Pending || plan.job.source.skipAll) continue;
        const int32_t k = plan.DestinationSlice(plan.SourceSlice(i));
        if (d.volume != nullptr) {
            if (k >= 0 && k < d.volume->slices)
                std::memset(d.volume->Row8(k, 0), 0,
                            static_cast<size_t>(d.volume->stride) * d.volume->height);
            continue;
        }
        if (zeros.empty()) zeros.resize(d.store->pageSize);
        if (k >= 0 && k < d.store->pageCount)
            d.store->TransferPage(k, 0, 0, zeros.data(), 1, nullptr);
    }
}

// Whether the destination has room for a slice of the plan.
bool DestinationFits(const Plan& plan) {
    const SliceDestination& d = plan.job.destination;
    const int64_t rowSamples = int64_t{plan.columns} * plan.job.source.samples;
    if (d.volume != nullptr)
        return d.volume->slices > 0 &&
               int64_t{d.volume->width} * d.volume->samplesPerVoxel >= rowSamples &&
               d.volume->height >= plan.rows;
    return d.store != nullptr && d.store->pageCount > 0 && d.store->width >= rowSamples &&
           d.store->height >= plan.rows;
}

int Run(Plan& plan, const SliceLoadReport& report) {
    const SliceLoadJob& job = plan.job;
    if (!DestinationFits(plan)) {
        *report.message = NotReadyText(job.destination);
        report.status->store(WorkerStatus::Ended(WorkerStatus::kEndNotReady, 0));
        return 0;
    }
    if (plan.mapsWindow && !WindowIsHighByte(job.windowMin, job.windowMax)) {
        plan.windowTable.resize(65536);
        MakeWindowTable(job.windowMin, job.windowMax, plan.windowTable.data());
    }
    Progress progress;
    progress.states.assign(static_cast<size_t>(plan.count), SliceState::Pending);
    report.status->store(WorkerStatus::Running(0));
    const int32_t readers = std::clamp<int32_t>(
        job.readers > 0 ? job.readers : static_cast<int32_t>(std::thread::hardware_concurrency()),
        1, std::max(plan.count, 1));
    std::vector<std::thread> pool;
    for (int32_t i = 1; i < readers; ++i) {
        try {
            pool.emplace_back(ReaderLoop, std::cref(plan), std::ref(progress), std::cref(report));
        } catch (const std::system_error&) {
            break;  // the readers made so far share the work
        }
    }
    ReaderLoop(plan, progress, report);
    for (std::thread& t : pool) t.join();
    ClearPastCount(plan, progress);
    int code = WorkerStatus::kEndFinished;
    if (progress.frontier < plan.count) {
        code = progress.failedAt == progress.frontier ? progress.code : WorkerStatus::kEndStopped;
        if (code == 0) code = WorkerStatus::kEndFinished;
        if (progress.failedAt == progress.frontier) *report.message = progress.text;
    }
    report.status->store(WorkerStatus::Ended(code, static_cast<uint32_t>(progress.frontier)));
    return code == WorkerStatus::kEndFinished || code == WorkerStatus::kEndStopped;
}

}  // namespace

std::string SliceFileName(const SliceSource& source, int32_t n) {
    if (source.oneDataFile) return source.path;
    const std::string base = GetAdjacentFileName(source.path, false, source.indexLength);
    return MakeSeriesFileName(base, GetFileExt(source.path), source.seqFirst + n * source.seqStep,
                              source.stampKind, source.stampNumber, source.stampCount,
                              source.indexLength);
}

int LoadSliceRange(const SliceLoadJob& job, const SliceLoadReport& report) {
    report.message->clear();
    try {
        Plan plan(job);
        const SliceSource& s = job.source;
        plan.count = job.last >= job.first ? (job.last - job.first) / job.rz + 1 : 0;
        plan.columns = job.averaging ? s.width / job.rx : s.width;
        plan.rows = job.averaging ? s.height / job.ry : s.height;
        const MemManager* store = job.destination.store;
        plan.destinationBytes = store != nullptr ? static_cast<int32_t>(store->bytesPerPixel) : 1;
        plan.readBytes = s.samples == 3 ? 3 : s.bytes;
        plan.workStride = static_cast<size_t>(s.width) * plan.readBytes;
        plan.mapsWindow = !job.averaging && s.bytes == 2 && plan.destinationBytes == 1;
        // The readers lay rows at the caller's stride, so only a reduction or a conversion of
        // the samples needs the picture in a work buffer first.
        plan.needsWork = job.averaging || plan.mapsWindow;
        return Run(plan, report);
    } catch (...) {
        *report.message = "Unspecified error caught. ";
        report.status->store(WorkerStatus::Ended(WorkerStatus::kEndException, 0));
        return 0;
    }
}
