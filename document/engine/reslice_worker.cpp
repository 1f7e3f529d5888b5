#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/CImg.h"
#include "core/band_pool.h"
#include "core/oblique_plane.h"
#include "core/point_rotation.h"
#include "core/turned_line_reach.h"
#include "document/engine/crossed_slice_rows.h"
#include "document/engine/reslice_request.h"
#include "document/engine/slice_rows.h"
#include "document/engine/worker_status.h"

namespace {

constexpr int kFinished = WorkerStatus::kEndFinished;
constexpr int kStopped = WorkerStatus::kEndStopped;
constexpr int kFailed = 1;
// Slices a band of the pool cuts: enough to outweigh taking a band, few enough to spread.
constexpr int kSlicesPerBand = 8;
constexpr int kCrossedSlicesPerBand = 16;
// Whole rows copied a band at a time: a few bands of a large plane for the pool's threads, each
// long enough that taking it costs little beside the copy; a small plane is one band.
constexpr int kRowsPerBand = 128;

// The source as the cutting loops see it: rows of rowSamples samples of `bytes` bytes.
struct Source {
    const VolumeBuffer* volume = nullptr;
    MemManager* pages = nullptr;
    int32_t rowSamples = 0;
    int32_t height = 0;
    int32_t slices = 0;
    int32_t bytes = 1;
    int32_t samples = 1;

    size_t RowBytes() const { return size_t(rowSamples) * size_t(bytes); }
};

// Where row i of the coronal plane and of the sagittal plane go; null when not wanted.
template <class T>
struct ProfileOut {
    ProfileOut(const ResliceRequest& request, const Source& source, int32_t i) {
        if (request.planes & kPlaneCoronal)
            row = reinterpret_cast<T*>(request.planeXZ + size_t(i) * source.RowBytes());
        if (request.planes & kPlaneSagittal)
            column = reinterpret_cast<T*>(request.planeZY) +
                     size_t(i) * size_t(source.height) * size_t(source.samples);
    }
    T* row = nullptr;
    T* column = nullptr;
};

// The row and the column through the cursor of an unturned slice, as they lie (as the turned cut
// gives them at 0). rowAt(r) is where row r of the slice starts.
template <class T, class RowAt>
void CopyStraightProfiles(const ResliceRequest& request, const Source& source, const RowAt& rowAt,
                          const ProfileOut<T>& out) {
    const int32_t pixels = source.rowSamples / source.samples;
    if (request.x < 0 || request.y < 0 || request.y >= source.height || request.x >= pixels) return;
    if (out.row != nullptr) std::memcpy(out.row, rowAt(request.y), source.RowBytes());
    if (out.column == nullptr) return;
    const int32_t samples = source.samples;
    const size_t at = size_t(request.x) * size_t(samples) * sizeof(T);
    // Every sample lies on another cache line: asking for lines well ahead keeps many in flight.
    constexpr int32_t kAhead = 16;
    for (int32_t r = 0; r < source.height; ++r) {
        if (r + kAhead < source.height) __builtin_prefetch(rowAt(r + kAhead) + at);
        const uint8_t* from = rowAt(r) + at;
        if (samples == 1)
            std::memcpy(out.column + r, from, sizeof(T));
        else
            std::memcpy(out.column + size_t(r) * size_t(samples), from,
                        size_t(samples) * sizeof(T));
    }
}

// Row i of the coronal plane and of the sagittal plane from slice rows `rows`, turned by `angle`
// about the slice centre; the cursor is carried back into the unturned slice first.
template <class T>
void CutSliceProfiles(const ResliceRequest& request, const Source& source, uint8_t** rows,
                      int32_t i, float angle) {
    const ProfileOut<T> out(request, source, i);
    if (angle == 0.0f && request.slabThickness < 2) {
        CopyStraightProfiles(
            request, source, [rows](int32_t r) { return rows[r]; }, out);
        return;
    }
    int x = request.x, y = request.y;
    RotatePointInImage(&x, &y, request.x, request.y, angle, request.sliceWidth,
                       request.sliceHeight);
    const BorrowedImage<T> slice(rows, source.rowSamples, source.height);
    const auto samples = static_cast<unsigned char>(source.samples);
    if (request.slabThickness < 2)
        slice.image.GetRotatedRowColumn(angle, x, y, out.row, out.column, 1, samples, false);
    else
        slice.image.GetRotatedBandProfiles(angle, x, y, out.row, out.column, 1, samples, false,
                                           request.slabThickness,
                                           static_cast<unsigned>(request.slabMethod));
}

// The coronal and sagittal rows of slices [first, last) on the pool; kStopped when the stop flag
// was seen, kFailed when a page could not be read.
int CutProfiles(const ResliceRequest& request, const Source& source, int32_t first, int32_t last,
                float angle, uint32_t& done) {
    std::atomic<int> code{kFinished};
    std::atomic<uint32_t> cut{0};
    // Straight from memory the rows are read where they lie: no row table is copied.
    const bool inPlace = source.volume != nullptr && angle == 0.0f && request.slabThickness < 2;
    // Straight from the page store, a coronal plane alone needs one row of each page, not pages.
    const bool rowsOnly = source.pages != nullptr && angle == 0.0f && request.slabThickness < 2 &&
                          !(request.planes & kPlaneSagittal);
    // Turned, from the page store: only what the turned row and column cross is read.
    const bool crossed = source.pages != nullptr && angle != 0.0f && request.slabThickness < 2 &&
                         source.samples == 1;
    TurnedLineReach rowReach, columnReach;
    if (crossed) {
        int x = request.x, y = request.y;
        RotatePointInImage(&x, &y, request.x, request.y, angle, request.sliceWidth,
                           request.sliceHeight);
        // Outside the slice the sampler cuts nothing, so nothing is read.
        if (x >= 0 && y >= 0 && y < source.height && x < source.rowSamples) {
            if (request.planes & kPlaneCoronal)
                rowReach = RotatedLineReach(angle, x, y, source.rowSamples, source.height, false);
            if (request.planes & kPlaneSagittal)
                columnReach = RotatedLineReach(angle, x, y, source.rowSamples, source.height, true);
        }
    }
    // Rows copied whole go in bands of many rows, each slice's row on another page. Crossed
    // columns come from the copy for a band of slices in one read each.
    const int band = inPlace && !(request.planes & kPlaneSagittal) ? kRowsPerBand
                     : crossed                                     ? kCrossedSlicesPerBand
                                                                   : kSlicesPerBand;
    BandPool::Shared().Run(last - first, band, [&](int b0, int b1) {
        std::optional<SliceRows> slices;
        std::optional<CrossedSliceRows> crossedRows;
        if (crossed) {
            crossedRows.emplace(*source.pages, source.height, uint32_t(source.bytes), rowReach,
                                columnReach);
            crossedRows->BeginSlices(first + b0, first + b1);
        } else if (!inPlace && !rowsOnly) {
            slices.emplace(source.volume, source.pages, source.height);
        } else if (rowsOnly && request.y >= 0) {
            source.pages->AdviseRowBytes(first + b0, b1 - b0, request.y,
                                         uint32_t(source.RowBytes()));
        }
        for (int32_t i = first + b0; i < first + b1; ++i) {
            if (request.stop != nullptr && request.stop->load(std::memory_order_relaxed) != 0) {
                code.store(kStopped);
                return;
            }
            if (code.load(std::memory_order_relaxed) != kFinished) return;
            if (inPlace) {
                void* const* rows = source.volume->rows + int64_t(i) * source.height;
                CopyStraightProfiles(
                    request, source,
                    [rows](int32_t r) { return static_cast<const uint8_t*>(rows[r]); },
                    ProfileOut<uint8_t>(request, source, i));
                continue;
            }
            if (rowsOnly) {
                const ProfileOut<uint8_t> out(request, source, i);
                if (out.row == nullptr || request.x < 0 || request.y < 0 ||
                    request.y >= source.height || request.x >= source.rowSamples / source.samples)
                    continue;
                if (!source.pages->ReadRowBytes(i, request.y, uint32_t(source.RowBytes()), out.row,
                                                nullptr)) {
                    code.store(kFailed);
                    return;
                }
                continue;
            }
            uint8_t** rows = crossed ? crossedRows->Load(i) : slices->Load(i);
            if (rows == nullptr) {
                code.store(kFailed);
                return;
            }
            if (source.bytes == 1)
                CutSliceProfiles<uint8_t>(request, source, rows, i, angle);
            else
                CutSliceProfiles<uint16_t>(request, source, rows, i, angle);
        }
        if (inPlace && request.rowsCut && (request.planes & kPlaneCoronal))
            request.rowsCut(kPlaneCoronal, first + b0, first + b1);
        cut.fetch_add(uint32_t(b1 - b0), std::memory_order_relaxed);
    });
    done += cut.load();
    return code.load();
}

// Folds one slice's rows into the slab: maximum, minimum, or a sum for the mean.
template <class T>
void FoldSlab(uint8_t* const* rows, const Source& source, int32_t method, bool firstSlice, T* out,
              float* sums) {
    const size_t n = size_t(source.rowSamples);
    for (int32_t r = 0; r < source.height; ++r) {
        const T* in = reinterpret_cast<const T*>(rows[r]);
        T* o = out + size_t(r) * n;
        if (method == 1 || method == 2) {
            if (firstSlice) {
                std::memcpy(o, in, n * sizeof(T));
            } else if (method == 1) {
                for (size_t j = 0; j < n; ++j) o[j] = std::max(o[j], in[j]);
            } else {
                for (size_t j = 0; j < n; ++j) o[j] = std::min(o[j], in[j]);
            }
        } else {
            // Only the mean has sums.
            float* s = sums + size_t(r) * n;
            for (size_t j = 0; j < n; ++j) s[j] = (firstSlice ? 0.0f : s[j]) + float(in[j]);
        }
    }
}

template <class T>
void FinishMean(const float* sums, size_t count, int32_t slices, T* out) {
    for (size_t j = 0; j < count; ++j) out[j] = static_cast<T>(sums[j] / float(slices) + 0.5f);
}

// The transaxial plane of slice z, or its slab, unturned. kFailed when a row or page failed.
int CutTransaxial(const ResliceRequest& request, const Source& source) {
    uint8_t* out = request.planeXY;
    const size_t rowBytes = source.RowBytes();
    if (source.volume != nullptr && request.slabThickness < 2) {
        BandPool::Shared().Run(source.height, kRowsPerBand, [&](int r0, int r1) {
            for (int32_t r = r0; r < r1; ++r)
                std::memcpy(out + size_t(r) * rowBytes, source.volume->Row8(request.z, r),
                            rowBytes);
            if (request.rowsCut) request.rowsCut(kPlaneTransaxial, r0, r1);
        });
        return kFinished;
    }
    if (source.volume != nullptr) {
        for (int32_t r = 0; r < source.height; ++r) {
            uint8_t* to = out + size_t(r) * rowBytes;
            if (!source.volume->GetSlabRow(to, request.z, request.slabThickness, r,
                                           request.slabMethod, nullptr))
                return kFailed;
        }
        return kFinished;
    }
    int32_t first = request.z, last = request.z + 1;
    if (request.slabThickness >= 2)
        SlabRange(request.z, request.slabThickness, source.slices, first, last);
    SliceRows slices(source.volume, source.pages, source.height);
    const size_t count = size_t(source.rowSamples) * size_t(source.height);
    std::vector<float> sums;
    const bool mean = request.slabMethod != 1 && request.slabMethod != 2 && last - first > 1;
    if (mean) sums.resize(count);
    for (int32_t i = first; i < last; ++i) {
        uint8_t** rows = slices.Load(i);
        if (rows == nullptr) return kFailed;
        if (last - first == 1) {
            for (int32_t r = 0; r < source.height; ++r)
                std::memcpy(out + size_t(r) * rowBytes, rows[r], rowBytes);
        } else if (source.bytes == 1) {
            FoldSlab(rows, source, request.slabMethod, i == first, out, sums.data());
        } else {
            FoldSlab(rows, source, request.slabMethod, i == first, reinterpret_cast<uint16_t*>(out),
                     sums.data());
        }
    }
    if (mean && source.bytes == 1)
        FinishMean(sums.data(), count, last - first, out);
    else if (mean)
        FinishMean(sums.data(), count, last - first, reinterpret_cast<uint16_t*>(out));
    return kFinished;
}

// Turns the transaxial plane in place by `angle` degrees.
int TurnTransaxial(const ResliceRequest& request, const Source& source, float angle) {
    const SIZE size{source.rowSamples, source.height};
    if (source.bytes == 1) {
        CImg<unsigned char, float> plane;
        if (!plane.Attach(request.planeXY, size, 1, nullptr, 0)) return kFailed;
        plane.Rotate(angle, 1, static_cast<unsigned char>(source.samples), 1.0f, false, nullptr,
                     false);
    } else {
        CImg<unsigned short, float> plane;
        if (!plane.Attach(reinterpret_cast<unsigned short*>(request.planeXY), size, 1, nullptr, 0))
            return kFailed;
        plane.Rotate(angle, 1, 1, 1.0f, false, nullptr, false);
    }
    return kFinished;
}

// The unturned sagittal rows of slices [first, last) read whole from the page store's column
// copy; false when there is none (or the slab needs the pages): the rows are cut from the pages.
bool ReadSagittalColumns(const ResliceRequest& request, const Source& source, int32_t first,
                         int32_t last) {
    if (source.pages == nullptr || request.slabThickness >= 2) return false;
    last = std::min(last, source.slices);
    if (first >= last) return true;
    const size_t run = size_t(source.height) * size_t(source.samples) * size_t(source.bytes);
    return source.pages->ReadColumns(request.x, uint32_t(source.samples * source.bytes), first,
                                     last - first, request.planeZY + size_t(first) * run) != 0;
}

// A pose turned about z alone: slice by slice, from memory or from the pages.
int CutAboutZ(const ResliceRequest& request, const Source& source, int worker, int32_t first,
              int32_t last, float degrees, uint32_t& done) {
    const float angle = -degrees;
    if (source.slices < 1 || request.z < 0 || request.z >= source.slices) return kFinished;
    if (source.bytes != 1 && source.bytes != 2) return kFinished;
    if (request.stop != nullptr && request.stop->load() != 0) return kStopped;
    if (worker == 0 && (request.planes & kPlaneTransaxial) && request.planeXY != nullptr) {
        int code = CutTransaxial(request, source);
        if (code == kFinished && std::fabs(angle) > 1e-4f)
            code = TurnTransaxial(request, source, angle);
        if (code != kFinished) return code;
        ++done;
    }
    const bool coronal = (request.planes & kPlaneCoronal) && request.planeXZ != nullptr;
    bool sagittal = (request.planes & kPlaneSagittal) && request.planeZY != nullptr;
    if (sagittal && angle == 0.0f && ReadSagittalColumns(request, source, first, last)) {
        sagittal = false;
        done += uint32_t(std::max(0, std::min(last, source.slices) - first));
    }
    if (!coronal && !sagittal) return kFinished;
    ResliceRequest profiles = request;
    profiles.planes = (coronal ? kPlaneCoronal : 0) | (sagittal ? kPlaneSagittal : 0);
    return CutProfiles(profiles, source, first, std::min(last, source.slices), angle, done);
}

// Any other pose: the planes through the turned position, sampled from the volume in memory.
int CutOblique(const ResliceRequest& request, const Source& source, uint32_t& done) {
    const VolumeBuffer& volume = *source.volume;
    const int32_t k = source.rowSamples / source.samples, h = source.height, s = volume.slices;
    const float j = volume.GetScaleZ();
    const float cx = float(k - 1) / 2, cy = float(h - 1) / 2, cz = (float(s) * j - 1) / 2;
    const vec3 v(float(request.x) - cx, float(request.y) - cy, float(request.z) * j - cz);
    vec3 w;
    request.pose.FromPoseCoords(w, v);
    const vec3 centre(std::trunc(w.x + cx + 0.5f), std::trunc(w.y + cy + 0.5f),
                      std::trunc((w.z + cz) / j + 0.5f));
    struct Plane {
        int32_t bit;
        uint8_t* out;
        vec3 u, v;
        SIZE size;
        float stepV;
    };
    const RegPose& pose = request.pose;
    const Plane planes[] = {
        {kPlaneTransaxial, request.planeXY, pose.axis0, pose.axis1, {k, h}, 1.0f},
        {kPlaneCoronal, request.planeXZ, pose.axis0, pose.axis2, {k, s}, j},
        {kPlaneSagittal, request.planeZY, pose.axis1, pose.axis2, {h, s}, j}};
    for (const Plane& plane : planes) {
        if (!(request.planes & plane.bit) || plane.out == nullptr) continue;
        if (request.stop != nullptr && request.stop->load() != 0) return kStopped;
        if (request.slabThickness < 2)
            SampleObliquePlane8(&volume, centre, plane.u, plane.v, plane.out, &plane.size, nullptr,
                                nullptr, 1.0f, plane.stepV, 1, nullptr);
        else
            GetObliqueSlab8(&volume, centre, plane.u, plane.v, plane.out, &plane.size, nullptr,
                            nullptr, 1.0f, plane.stepV, 1, nullptr, request.slabThickness,
                            request.slabMethod);
        ++done;
    }
    return kFinished;
}

// The volume in memory when it holds slices, else the pages; false when there is neither.
bool DescribeSource(const ResliceRequest& request, Source& source) {
    source.samples = request.samplesPerVoxel == 3 ? 3 : 1;
    const VolumeBuffer* volume = request.volume;
    if (volume != nullptr && volume->rows != nullptr && volume->slices > 0) {
        source.volume = volume;
        source.rowSamples = volume->samplesPerVoxel * volume->width;
        source.samples = volume->samplesPerVoxel;
        source.height = volume->height;
        source.slices = volume->slices;
    } else if (request.pages != nullptr && request.pages->pageCount >= 1) {
        source.pages = request.pages;
        source.rowSamples = request.pages->width;
        source.height = request.pages->height;
        source.slices = request.pages->pageCount;
        source.bytes = int32_t(request.pages->bytesPerPixel);
    } else {
        return false;
    }
    return true;
}

// The pose is no turn at all.
bool Unturned(const RegPose& pose) {
    float degrees = 0;
    return GetRotationAngleZ(pose, &degrees) == 0 && degrees == 0.0f;
}

int Cut(const ResliceRequest& request, int worker, uint32_t& done) {
    Source source;
    if (!DescribeSource(request, source)) return kFinished;
    const int32_t workers = std::max(1, request.workers);
    const int32_t share = (request.slicesLoaded + workers - 1) / workers;
    const int32_t first = worker * share;
    const int32_t last = std::min(request.slicesLoaded, first + share);
    float degrees = 0;
    if (GetRotationAngleZ(request.pose, &degrees) == 0)
        return CutAboutZ(request, source, worker, first, last, degrees, done);
    if (source.volume == nullptr) return kFailed;
    return CutOblique(request, source, done);
}

}  // namespace

void SlabRange(int32_t slice, int32_t thickness, int32_t count, int32_t& first, int32_t& last) {
    const int32_t half = thickness / 2;
    const int32_t end = slice < half ? 2 * slice + 1 : slice - half + thickness;
    if (end > count) {
        last = count;
        first = 2 * slice - count;
    } else {
        last = end;
        first = slice < half ? 0 : slice - half;
    }
}

int32_t PlanesCutWhole(const ResliceRequest& request) {
    Source source;
    if (!DescribeSource(request, source) || !Unturned(request.pose) || request.slabThickness >= 2 ||
        request.workers > 1)
        return 0;
    if (source.bytes != 1 && source.bytes != 2) return 0;
    int32_t whole = 0;
    if (request.z >= 0 && request.z < source.slices) whole |= kPlaneTransaxial;
    // Rows of slices not loaded yet stay as they were.
    const int32_t pixels = source.rowSamples / source.samples;
    if (request.slicesLoaded >= source.slices && request.x >= 0 && request.x < pixels &&
        request.y >= 0 && request.y < source.height)
        whole |= kPlaneCoronal | kPlaneSagittal;
    return whole & request.planes;
}

bool CutAtOnce(const ResliceRequest& request) {
    return request.volume != nullptr && request.volume->rows != nullptr &&
           request.volume->slices > 0 && Unturned(request.pose) && request.slabThickness < 2;
}

int ResliceRotatedPart(const ResliceRequest& request, int worker) {
    uint32_t done = 0;
    int code = WorkerStatus::kEndException;
    try {
        code = Cut(request, worker, done);
    } catch (const std::exception&) {
        code = WorkerStatus::kEndException;
    }
    const int32_t word =
        code == kFinished ? WorkerStatus::Ended(kFinished, 100) : WorkerStatus::Ended(code, 0);
    if (request.status != nullptr) request.status->store(word);
    return code == kFinished ? 1 : 0;
}
