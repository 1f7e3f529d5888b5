#include "export/engine/slice_series.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/band_pool.h"
#include "core/oblique_plane.h"
#include "document/engine/slice_block_reader.h"
#include "export/engine/slice_file.h"
#include "export/engine/slice_file_queue.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/virtual_memory.h"

namespace {

const char* const kExtensions[] = {"bmp", "tif", "jpg", "png"};

int Trunc(float v) { return static_cast<int>(v); }

vec3 PoseAxis(const RegPose& pose, int axis) {
    return axis == 0 ? pose.axis0 : axis == 1 ? pose.axis1 : pose.axis2;
}

vec3 PoseOf(const RegPose& pose, vec3 d) {
    vec3 out;
    pose.FromPoseCoords(out, d);
    return out;
}

bool FormatAllowed(const SliceSeriesJob& job, std::string& message) {
    if (job.volume8 != nullptr && (job.format == 1 || job.format > 3 || job.format < 0)) {
        message = "Only JPG, PNG and BMP are allowed for BYTE data.";
        return false;
    }
    if (job.volume8 == nullptr && job.format != 1) {
        message = "Only TIF format is allowed for WORD data.";
        return false;
    }
    return true;
}

std::shared_ptr<const SliceFileFormat> FileFormat(const SliceSeriesJob& job,
                                                  const SliceSeriesPlan& plan, int samples) {
    auto f = std::make_shared<SliceFileFormat>();
    f->format = job.format;
    f->width = plan.width;
    f->height = plan.height;
    f->pixelSize = plan.pixelSize;
    f->samples = samples;
    f->hasPalette = job.palette != nullptr;
    if (f->hasPalette) std::copy(job.palette, job.palette + f->palette.size(), f->palette.begin());
    f->hasBlock = job.block != nullptr;
    if (f->hasBlock) f->block = *job.block;
    return f;
}

int SampleRows(const VolumeBuffer& volume, vec3 p, vec3 u, vec3 v, uint8_t* out, const SIZE& size,
               const float& offsetU, const float& offsetV, const vec3* shift, int j0, int j1) {
    return SampleObliquePlaneRows8(&volume, p, u, v, out, &size, &offsetU, &offsetV, 1.0f, 1.0f, 1,
                                   shift, j0, j1);
}

int SampleRows(const VolumeBuffer& volume, vec3 p, vec3 u, vec3 v, uint16_t* out, const SIZE& size,
               const float& offsetU, const float& offsetV, const vec3* shift, int j0, int j1) {
    return SampleObliquePlaneRows16(&volume, p, u, v, out, &size, &offsetU, &offsetV, 1.0f, 1.0f, 1,
                                    shift, j0, j1);
}

// Planes sampled at once into each of `buffers` batch buffers: enough to share their voxels and
// to keep every core writing, few enough to keep the buffers small together.
int PlanesAtOnce(size_t planeBytes, int buffers) {
    constexpr size_t kBudget = size_t(32) << 20;
    return int(
        std::clamp<size_t>(kBudget / size_t(buffers) / std::max<size_t>(planeBytes, 1), 1, 16));
}

// Rows sampled together across the planes of a batch.
constexpr int kBandRows = 8;

// Samples of a batch of row copies that one core cuts in about the time a round on the pool
// takes.
constexpr size_t kCopiedHere = size_t(1) << 20;

enum PlaneOutcome : uint8_t { kWritten, kNotSampled, kNotWritten };

// Where the slices a batch reaches stand, in a volume still being read.
enum SliceState : int { kRead, kAwaited, kUnread };

std::string FileName(const SliceSeriesJob& job, const std::string& ext, int number) {
    return MakeSeriesFileName(job.prefix, ext, number, kNoStamp, 0, 0,
                              static_cast<int8_t>(job.digits));
}

// One plane of a batch: its number in the plan, its file number and where its centre lies.
struct PlaneAt {
    int plane = 0;
    int number = 0;
    vec3 centre;
};

// The planes of a batch come from the page allocator: they fill megabytes, whose fresh 4 KiB
// heap pages would cost the samplers a fault each.
struct FreeBlock {
    void operator()(void* block) const { VirtualFreeBlock(block); }
};

template <class T>
struct PlaneBatch {
    std::unique_ptr<T[], FreeBlock> planes;
    std::vector<PlaneAt> at;
    std::vector<PlaneOutcome> outcome;
    int keep = 0;  // planes to sample and write
    bool stopped = false;
    int reach = 0;  // the volume's slices the planes reach, for a volume still being read
    std::atomic<int> slices{kRead};
    bool cutHere = false;  // a few copies of voxel rows: cut on the calling thread
};

// The planes are sampled a batch at a time on all cores and written; the progress is shown and
// Stop asked for in plane order, so that Stop leaves exactly the files before it, as a
// plane-by-plane loop would.
template <class T>
class PlaneWriter {
public:
    PlaneWriter(const SliceSeriesJob& job, const SliceSeriesPlan& plan, const VolumeBuffer& volume,
                BlockReadProgress* progress)
        : job_(job),
          plan_(plan),
          volume_(volume),
          progress_(progress),
          samples_(job.volume8 != nullptr ? volume.samplesPerVoxel : 1),
          planeSamples_(size_t(plan.width) * size_t(plan.height) * size_t(samples_)),
          stretch_(ContrastStretchTable(job.lowClip, job.highClip)),
          stretching_(job.volume8 != nullptr && job.lowClip < job.highClip),
          c_(volume.centreX, volume.centreY, volume.centreZ),
          u_(PoseAxis(job.pose, plan.uAxis)),
          v_(PoseAxis(job.pose, plan.vAxis)),
          ext_(kExtensions[job.format]),
          fileFormat_(FileFormat(job, plan, samples_)),
          size_{plan.width, plan.height},
          next_(plan.first) {
        if (job.orientation == 0 && job.rotationCentre != nullptr) {
            shift_ = PoseOf(job.pose, *job.rotationCentre);
            shiftPtr_ = &shift_;
        }
    }

    int Run(SliceSeriesResult& result, std::string& message) {
        PlaneBatch<T> batches[2];
        const int batch = PlanesAtOnce(planeSamples_ * sizeof(T), 2);
        try {
            for (PlaneBatch<T>& b : batches) {
                b.planes.reset(static_cast<T*>(VirtualAllocBlock(
                    FilledToHugePage(planeSamples_ * sizeof(T) * size_t(batch)))));
                if (!b.planes) throw std::bad_alloc();
                b.at.resize(size_t(batch));
                b.outcome.resize(size_t(batch));
            }
        } catch (const std::bad_alloc&) {
            message = "Out of memory. ";
            return 0;
        }
        if (next_ > plan_.last) return 1;
        PlaneBatch<T>* current = &batches[0];
        Prepare(*current);
        for (;;) {
            PlaneBatch<T>* following = &batches[current == batches ? 1 : 0];
            const bool more = !current->stopped && next_ <= plan_.last;
            WriteWhileSampling(*current, more ? following : nullptr);
            const int outcome = Outcome(*current, result, message);
            if (outcome >= 0) return outcome;
            if (!more) return 1;
            current = following;
        }
    }

private:
    // Takes the next planes of the plan into `b`, asks for Stop and shows the progress for each.
    void Take(PlaneBatch<T>& b) {
        int n = 0;
        const int batch = int(b.at.size());
        for (; n < batch && next_ <= plan_.last; ++next_, s_ += plan_.advance) {
            const int number = plan_.FileNumber(next_);
            vec3 d = job_.origin - c_;
            (job_.orientation == 0 ? d.z : job_.orientation == 1 ? d.y : d.x) += s_;
            vec3 p = c_ + PoseOf(job_.pose, d);
            if (next_ == plan_.first) {
                offsetU_ = vec3::Dot(c_ - p, u_);
                offsetV_ = vec3::Dot(c_ - p, v_);
                if (job_.orientation != 0) offsetV_ *= volume_.scaleZ;
            }
            if (number < 0) continue;
            if (shiftPtr_ != nullptr)
                p = c_ + PoseOf(job_.pose, vec3(0, 0, job_.origin.z + s_ - c_.z));
            b.at[size_t(n++)] = PlaneAt{next_, number, p};
        }
        // The Stop checks that follow each file of the batch are made before it is written: a
        // Stop after file k leaves the batch's later files unwritten.
        b.keep = n;
        b.stopped = false;
        const bool runs = job_.runIndex >= 0 && job_.runCount > 0;
        for (int k = 0; progress_ != nullptr && k < n; ++k) {
            if (progress_->Stopped()) {
                b.keep = k + 1;
                b.stopped = true;
                break;
            }
            const int percent =
                (b.at[size_t(k)].plane - plan_.first) * 100 / (plan_.last - plan_.first + 1);
            const int run = runs ? job_.runIndex : 0, count = runs ? job_.runCount : 1;
            progress_->SetPos((run * 100 + percent) / count);
            progress_->SetText(
                FormatC("Saving images(%d/%d) .....%d%% done", run + 1, count, percent));
        }
        std::fill(b.outcome.begin(), b.outcome.end(), kWritten);
        b.cutHere = size_t(n) * planeSamples_ <= kCopiedHere;
        for (int k = 0; k < n && b.cutHere; ++k)
            b.cutHere = ObliquePlaneCopiesRows(volume_, b.at[size_t(k)].centre, u_, v_, &size_,
                                               &offsetU_, &offsetV_, 1.0f, 1.0f, 1, shiftPtr_);
        if (job_.awaitSlices) b.reach = SlicesReached(b);
        b.slices = job_.awaitSlices ? kAwaited : kRead;
    }

    // Whether the slices of `b` are read, waited for by the first band that asks.
    bool Readable(PlaneBatch<T>& b) const {
        int state = b.slices.load();
        if (state == kAwaited) {
            state = job_.awaitSlices(b.reach) ? kRead : kUnread;
            b.slices = state;
        }
        return state == kRead;
    }

    // Planes whose slices were never read were not sampled: the series fails at the first.
    void MarkUnread(PlaneBatch<T>& b) const {
        if (b.slices.load() == kUnread)
            std::fill(b.outcome.begin(), b.outcome.begin() + b.keep, kNotSampled);
    }

    // The slices the planes of `b` reach, counted from the volume's first: up to the voxel after
    // the deepest corner of any of them, and one more for the rounding of their positions.
    int SlicesReached(const PlaneBatch<T>& b) const {
        double deepest = -1e300;
        const int w = size_.cx, h = size_.cy;
        for (int k = 0; k < b.keep; ++k) {
            const PlaneSteps s = ObliquePlaneSteps(volume_, b.at[size_t(k)].centre, u_, v_, w, h,
                                                   &offsetU_, &offsetV_, 1.0f, 1.0f, shiftPtr_);
            for (const int i : {0, w - 1})
                for (const int j : {0, h - 1})
                    deepest = std::max(deepest, s.z0 + i * s.uz + j * s.vz);
        }
        if (!(std::fabs(deepest) < 1e9)) return volume_.slices;
        const double end = std::floor(deepest) - int(volume_.offsetZ) + 3;
        return int(std::clamp(end, 0.0, double(volume_.slices)));
    }

    // The first batch waits for its slices here, leaving the pool to a reader meanwhile.
    void Prepare(PlaneBatch<T>& b) {
        Take(b);
        Readable(b);
        if (b.cutHere) return SampleHere(b);
        BandPool::Shared().Run(Bands(b), 1, [&](int first, int last) {
            for (int band = first; band < last; ++band) SampleBand(b, band);
        });
        MarkUnread(b);
    }

    // A few copies of voxel rows take less time than a round on the pool, whose workers a busy
    // machine may not run at once: they are cut on this thread, after the writing they would
    // overlap, each plane whole (its rows stay in the cache anyway).
    void SampleHere(PlaneBatch<T>& b) {
        if (Readable(b)) SampleRowsOfAll(b, 0, plan_.height);
        MarkUnread(b);
    }

    int Bands(const PlaneBatch<T>& b) const {
        return b.keep > 0 ? (plan_.height + kBandRows - 1) / kBandRows : 0;
    }

    // The same rows of all planes of the batch are sampled together: neighbouring planes take
    // nearly the same voxels, which are then still in the cache.
    void SampleBand(PlaneBatch<T>& b, int band) {
        if (Readable(b)) SampleRowsOfAll(b, band * kBandRows, (band + 1) * kBandRows);
    }

    void SampleRowsOfAll(PlaneBatch<T>& b, int firstRow, int endRow) {
        for (int k = 0; k < b.keep; ++k)
            if (SampleRows(volume_, b.at[size_t(k)].centre, u_, v_,
                           b.planes.get() + size_t(k) * planeSamples_, size_, offsetU_, offsetV_,
                           shiftPtr_, firstRow, endRow) == 0)
                b.outcome[size_t(k)] = kNotSampled;
    }

    // Writes the files of `b` as the first items of one job on the pool whose other items sample
    // the bands of the next batch, taken here first (none after the last batch). Writing a file
    // mostly waits for the file system, compressed ones are encoded as well, and files written
    // over earlier ones let those go outside the rename (ReplacingFile): several files go at once
    // beside the sampling. Without workers, one item after the other. A batch cut here follows
    // the writing on this thread, whose files then go one after the other: new files made at
    // once in one folder wait for each other there.
    void WriteWhileSampling(PlaneBatch<T>& b, PlaneBatch<T>* following) {
        if (following != nullptr) Take(*following);
        if (following != nullptr && following->cutHere) {
            for (int k = 0; k < b.keep; ++k) WriteOne(b, k);
            return SampleHere(*following);
        }
        const int bands = following != nullptr ? Bands(*following) : 0;
        BandPool::Shared().Run(b.keep + bands, 1, [&](int first, int last) {
            for (int item = first; item < last; ++item) {
                if (item < b.keep)
                    WriteOne(b, item);
                else
                    SampleBand(*following, item - b.keep);
            }
        });
        if (following != nullptr) MarkUnread(*following);
    }

    // Stretches, mirrors and writes plane k of `b`.
    void WriteOne(PlaneBatch<T>& b, int k) {
        if (b.outcome[size_t(k)] == kNotSampled) return;
        T* out = b.planes.get() + size_t(k) * planeSamples_;
        if constexpr (sizeof(T) == 1) {
            if (stretching_)
                for (size_t q = 0; q < planeSamples_; ++q) out[q] = stretch_[out[q]];
        }
        if ((job_.flip & 3) != 0)
            FlipSlice(reinterpret_cast<uint8_t*>(out), plan_.width, plan_.height,
                      samples_ * int(sizeof(T)), job_.flip);
        std::string name = FileName(job_, ext_, b.at[size_t(k)].number);
        bool written = false;
        if (job_.queue != nullptr) {
            written = job_.queue->Push(job_.queueSeries, fileFormat_, std::move(name), out,
                                       planeSamples_ * sizeof(T));
        } else {
            try {
                written = WriteSliceFile(*fileFormat_, name, out);
            } catch (const std::bad_alloc&) {}
        }
        if (!written) b.outcome[size_t(k)] = kNotWritten;
    }

    // -1 when the series goes on; else what WriteSliceSeries returns. A failure is reported for
    // the first plane that failed; files of the batch written after it stay, as files before a
    // failure do.
    int Outcome(const PlaneBatch<T>& b, SliceSeriesResult& result, std::string& message) const {
        for (int k = 0; k < b.keep; ++k) {
            const PlaneAt& plane = b.at[size_t(k)];
            if (b.outcome[size_t(k)] == kNotSampled) {
                message = FormatC("Failed to retrieve slice %d of [%d, %d] from the image volume. ",
                                  plane.plane, plan_.first, plan_.last);
                return 0;
            }
            if (b.outcome[size_t(k)] == kNotWritten) {
                message =
                    FormatC("Failed writing to %s ", FileName(job_, ext_, plane.number).c_str());
                return 0;
            }
            result.lastIndex = plane.number;
        }
        if (b.stopped) {
            result.stopped = true;
            return 1;
        }
        return -1;
    }

    const SliceSeriesJob& job_;
    const SliceSeriesPlan& plan_;
    const VolumeBuffer& volume_;
    BlockReadProgress* progress_;
    const int samples_;
    const size_t planeSamples_;
    const std::array<uint8_t, 256> stretch_;
    const bool stretching_;
    const vec3 c_, u_, v_;
    const std::string ext_;
    const std::shared_ptr<const SliceFileFormat> fileFormat_;
    const SIZE size_;
    vec3 shift_;
    const vec3* shiftPtr_ = nullptr;
    float offsetU_ = 0, offsetV_ = 0, s_ = 0;
    int next_;  // the next plane of the plan
};

}  // namespace

bool PlanSliceSeries(const VolumeBuffer& volume, vec3 size, vec3 origin, int orientation,
                     int indexBase, SliceSeriesPlan& plan, std::string& message) {
    plan = SliceSeriesPlan{};
    plan.orientation = orientation;
    plan.pixelSize = volume.scaleX * 1000.0f;
    if (plan.pixelSize < 1e-6f) {
        message = "Pixel size is unknown! ";
        return false;
    }
    const float zRatio = volume.scaleZ, yRatio = volume.scaleY;
    switch (orientation) {
    case 0: {
        plan.width = Trunc(size.x);
        plan.height = Trunc(size.y);
        plan.uAxis = 0;
        plan.vAxis = 1;
        plan.first = Trunc(static_cast<float>(indexBase) + origin.z);
        plan.last = Trunc(origin.z + size.z - 1 + static_cast<float>(indexBase));
        const int k = Trunc(zRatio);
        if (k >= 2) {
            // Thick slices are resampled into k files each.
            plan.first = Trunc(origin.z) * k + indexBase;
            plan.last = plan.first - 1 + Trunc(size.z) * k;
            plan.advance = 1.0f / static_cast<float>(k);
        }
        break;
    }
    case 1:
        plan.width = Trunc(size.x);
        plan.height = Trunc(size.z * zRatio);
        plan.uAxis = 0;
        plan.vAxis = 2;
        plan.first = Trunc(static_cast<float>(indexBase) + origin.y);
        plan.last = Trunc(origin.y + size.y - 1 + static_cast<float>(indexBase));
        break;
    case 2:
        plan.width = Trunc(size.y);
        plan.height = Trunc(size.z * zRatio / yRatio);
        plan.uAxis = 1;
        plan.vAxis = 2;
        plan.first = Trunc(static_cast<float>(indexBase) + origin.x);
        plan.last = Trunc(origin.x + size.x - 1 + static_cast<float>(indexBase));
        plan.pixelSize *= yRatio;
        break;
    default:
        message = FormatC("Unknown orientation required: %d", orientation);
        return false;
    }
    plan.width = (plan.width + 3) / 4 * 4;
    if (plan.last < plan.first) {
        message = "Inconsistent slice numbers";
        return false;
    }
    plan.coronalEnd = std::max(volume.gridHeight + indexBase, plan.last + 1);
    return true;
}

void FlipSlice(uint8_t* pixels, int width, int height, int pixelBytes, int flip) {
    const size_t rowBytes = size_t(width) * size_t(pixelBytes);
    if ((flip & 1) != 0) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = pixels + size_t(y) * rowBytes;
            for (int l = 0, r = width - 1; l < r; ++l, --r)
                std::swap_ranges(row + size_t(l) * pixelBytes, row + size_t(l + 1) * pixelBytes,
                                 row + size_t(r) * pixelBytes);
        }
    }
    if ((flip & 2) != 0)
        for (int t = 0, b = height - 1; t < b; ++t, --b)
            std::swap_ranges(pixels + size_t(t) * rowBytes, pixels + size_t(t + 1) * rowBytes,
                             pixels + size_t(b) * rowBytes);
}

std::array<uint8_t, 256> ContrastStretchTable(uint8_t low, uint8_t high) {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        if (low >= high)
            table[v] = static_cast<uint8_t>(v);
        else if (v <= low)
            table[v] = 0;
        else if (v >= high)
            table[v] = 255;
        else
            table[v] = static_cast<uint8_t>(
                static_cast<float>(v - low) * (255.0f / static_cast<float>(high - low)) + 0.5f);
    }
    return table;
}

int WriteSliceSeries(const SliceSeriesJob& job, BlockReadProgress* progress,
                     SliceSeriesResult& result, std::string& message) {
    message.clear();
    result = SliceSeriesResult{};
    if (!FormatAllowed(job, message)) return 0;
    const VolumeBuffer& volume = job.volume8 != nullptr ? *job.volume8 : *job.volume16;
    SliceSeriesPlan plan;
    if (!PlanSliceSeries(volume, job.size, job.origin, job.orientation, job.indexBase, plan,
                         message))
        return 0;
    result.firstIndex = plan.FirstIndex();
    const bool runs = job.runIndex >= 0 && job.runCount > 0;
    if (progress != nullptr && runs) {
        progress->SetText(FormatC("Saving images(%d/%d) ..... %d%% done", job.runIndex + 1,
                                  job.runCount, job.runIndex * 100 / job.runCount));
        progress->SetPos(job.runIndex * 100 / job.runCount);
    } else if (progress != nullptr) {
        progress->SetPos(0);
    }
    const int ok = job.volume8 != nullptr
                       ? PlaneWriter<uint8_t>(job, plan, volume, progress).Run(result, message)
                       : PlaneWriter<uint16_t>(job, plan, volume, progress).Run(result, message);
    // What the caller writes beside the series next (its log) must not meet the removal of the
    // old one.
    if (job.queue != nullptr) job.queue->AwaitCleared(job.queueSeries);
    return ok;
}
