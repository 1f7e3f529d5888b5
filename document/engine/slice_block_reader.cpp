#include "document/engine/slice_block_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/band_pool.h"
#include "document/engine/window_tables.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"

namespace {

struct Failed {};

int32_t Rounded(double value) { return static_cast<int32_t>(value + 0.5); }

// Adds the f x f blocks of one read region to the sums of one volume slice. The sums are 64-bit:
// a voxel of 300 x 300 16-bit pixels passes 32 bits.
template <class T>
void AddBlocks(const T* region, int32_t w, int32_t f, int32_t outWidth, int32_t outHeight,
               uint64_t* sums) {
    for (int32_t r = 0; r < outHeight; ++r) {
        uint64_t* sumRow = sums + size_t(r) * size_t(outWidth);
        for (int32_t dy = 0; dy < f; ++dy) {
            const T* src = region + (size_t(r) * size_t(f) + size_t(dy)) * size_t(w);
            for (int32_t c = 0; c < outWidth; ++c, src += f) {
                uint64_t sum = 0;
                for (int32_t dx = 0; dx < f; ++dx) sum += src[dx];
                sumRow[c] += sum;
            }
        }
    }
}

// What one slice being read works in: its read region, its sums, and the reason it failed.
struct SliceWork {
    std::vector<uint8_t> region;
    std::vector<uint64_t> sums;
    std::string failure;
};

// Slices read at once: enough for every core, few enough to keep their buffers small.
int SlicesAtOnce(size_t bytesPerSlice) {
    constexpr size_t kBudget = size_t(64) << 20;
    return int(std::clamp<size_t>(kBudget / std::max<size_t>(bytesPerSlice, 1), 1, 8));
}

class BlockReader {
public:
    BlockReader(const SliceBlockRequest& request, const ImageReadContext& context,
                BlockReadProgress* progress, std::string& message)
        : request_(request),
          context_(context),
          progress_(progress),
          message_(message),
          volume_(request.volume8 != nullptr ? request.volume8 : request.volume16),
          to8_(request.volume8 != nullptr) {}

    void Run() {
        if (volume_ == nullptr || volume_->rows == nullptr) return;
        // However the reading ends, every voxel it did not fill reads 0.
        filled_.assign(size_t(volume_->slices), 0);
        struct ZeroUnfilledAtEnd {
            BlockReader& reader;
            ~ZeroUnfilledAtEnd() { reader.ZeroUnfilled(); }
        } zeroAtEnd{*this};
        BITMAPINFOHEADER header{};
        int32_t count = 0, first = 0, step = 0;
        std::string report;
        if (!GetImageFileInfo(request_.fileName, report, &header, &count, &first, &step, nullptr,
                              nullptr, nullptr, nullptr, request_.digits, request_.rgbToGrey,
                              context_)) {
            message_ = report;
            throw Failed{};
        }
        step_ = std::max(step, 1);
        file16_ = header.biBitCount == 16;
        g_ = PlanSliceBlock(request_, *volume_, header, step_);
        // Without a grey method a colour file keeps its three bytes a pixel: an 8-bit volume of
        // three samples a voxel takes them as they are, one-value buffers and block means cannot.
        samples_ = header.biBitCount == 24 && to8_ && volume_->samplesPerVoxel == 3 && !g_.averaging
                       ? 3
                       : 1;
        colourUnread_ = header.biBitCount == 24 && samples_ != 3;
        readsIntoVolume_ = !g_.averaging && !g_.window && !colourUnread_ && file16_ == !to8_ &&
                           g_.w == g_.outWidth && g_.h == g_.outHeight && RowsFollowEachOther();
        const int32_t slices =
            std::min(request_.maxSlices, volume_->slices - std::max(request_.firstSlice, 0));
        if (request_.firstSlice < 0 || slices < 1 || g_.outWidth < 1 || g_.outHeight < 1) return;
        const int32_t extraZ = request_.extraOffset != nullptr ? request_.extraOffset[2] : 0;
        s0_ = request_.startSequence + extraZ * step_;
        const int64_t advance = int64_t(g_.fz) * step_;
        last_ = std::min<int64_t>(int64_t(count - 1) * step_ + first, s0_ + (slices - 1) * advance);
        if (g_.window) table_ = ReadWindowTable(file16_, request_.windowLow, request_.windowHigh);
        const size_t regionBytes = size_t(g_.w) * size_t(g_.h) * size_t(file16_ ? 2 : samples_);
        const size_t sumCount = g_.averaging ? size_t(g_.outWidth) * size_t(g_.outHeight) : 0;
        std::vector<SliceWork> work(size_t(SlicesAtOnce(regionBytes + sumCount * 8)));
        for (SliceWork& w : work) {
            if (!readsIntoVolume_) w.region.assign(regionBytes, 0);
            w.sums.assign(sumCount, 0);
        }
        std::vector<int64_t> starts(work.size());
        int32_t slice = request_.firstSlice;
        for (int64_t s = s0_; s <= last_;) {
            // The progress of each slice of the batch is shown, and Stop asked for, before the
            // batch is read: a Stop before slice k leaves the slices before it filled.
            int n = 0;
            bool stopped = false;
            for (; n < int(work.size()) && s <= last_; s += advance) {
                if (!Progress(s)) {
                    stopped = true;
                    break;
                }
                starts[size_t(n++)] = s;
            }
            // The slices of a batch are read on all cores; the first failure in order is
            // reported, and slices after it in the batch may be filled as well.
            Pool().Run(n, 1, [&](int first, int last) {
                for (int k = first; k < last; ++k) {
                    SliceWork& w = work[size_t(k)];
                    w.failure.clear();
                    if (g_.averaging)
                        AverageGroup(starts[size_t(k)], slice + k, w);
                    else if (readsIntoVolume_)
                        ReadIntoVolume(starts[size_t(k)], slice + k, w);
                    else if (Read(starts[size_t(k)], w))
                        StoreRegion(slice + k, w);
                }
            });
            for (int k = 0; k < n; ++k) {
                if (work[size_t(k)].failure.empty()) continue;
                message_ += work[size_t(k)].failure;
                throw Failed{};
            }
            // A missing file's slice is zeroed with its batch, so that it is final as well.
            for (int k = 0; k < n; ++k)
                if (filled_[size_t(slice + k)] == 0) ZeroSlice(slice + k);
            slice += n;
            if (progress_ != nullptr) progress_->Filled(slice);
            if (stopped) {
                message_ += "\nUser interruption. ";
                throw Failed{};
            }
        }
    }

private:
    BandPool& Pool() const {
        return request_.pool != nullptr ? *request_.pool : BandPool::Shared();
    }

    // Slices no file filled (missing, failed, not reached) whole; those that were are already
    // zero around the region.
    void ZeroUnfilled() {
        Pool().Run(volume_->slices, 8, [&](int first, int last) {
            for (int32_t z = first; z < last; ++z)
                if (filled_[size_t(z)] == 0) ZeroSlice(z);
        });
    }

    void ZeroSlice(int32_t z) {
        std::memset(volume_->rows[size_t(z) * size_t(volume_->height)], 0,
                    size_t(volume_->stride) * size_t(volume_->height));
        filled_[size_t(z)] = 1;
    }

    // Zeroes what the region leaves of a slice (the columns right of it, the rows above it) and
    // counts the slice filled. Zeroing only that, rather than the whole volume before reading,
    // spares a pass over memory the reading overwrites anyway.
    void FinishSlice(int32_t slice) {
        const size_t used = size_t(g_.outWidth) * samples_ * (to8_ ? 1 : 2);
        const size_t stride = size_t(volume_->stride);
        for (int32_t r = 0; r < volume_->height; ++r) {
            auto* row = static_cast<uint8_t*>(
                volume_->rows[size_t(slice) * size_t(volume_->height) + size_t(r)]);
            const size_t from = r < g_.outHeight ? used : 0;
            if (from < stride) std::memset(row + from, 0, stride - from);
        }
        filled_[size_t(slice)] = 1;
    }

    // True when each slice's rows lie one stride after another, so that a file's region can be
    // read straight into them.
    bool RowsFollowEachOther() const {
        const size_t rows = size_t(volume_->slices) * size_t(volume_->height);
        const auto* first = static_cast<const uint8_t*>(volume_->rows[0]);
        for (size_t k = 1; k < rows; ++k)
            if (static_cast<const uint8_t*>(volume_->rows[k]) !=
                first + k * size_t(volume_->stride))
                return false;
        return true;
    }

    // False when Stop was pressed before sequence number s.
    bool Progress(int64_t s) {
        if (progress_ == nullptr) return true;
        if (progress_->Stopped()) return false;
        const int64_t span = last_ - request_.startSequence + 1;
        progress_->SetPos(span != 0 ? int((s - request_.startSequence) * 100 / span) : 0);
        return true;
    }

    // Reads the region of sequence number s into `rows` (`stride` bytes apart); false when the
    // file does not exist or cannot be read (then with the work's failure).
    bool Read(int64_t s, void* rows, int stride, SliceWork& w) {
        const std::string name = FindSeriesFile(request_.fileName, int(s), int8_t(request_.digits));
        if (!FileExists(name)) return false;
        int error = kErrorCorruptFile;
        const POINT origin{g_.x0, g_.y0};
        const SIZE size{g_.w, g_.h};
        const int bytes = file16_ ? 2 : samples_;
        if (colourUnread_ ||
            !ReadImageFile(name, bytes, rows, g_.w, g_.h, nullptr, &origin, &size, &error, stride,
                           int(s), nullptr, 1, request_.passOn, request_.rgbToGrey, context_)) {
            w.failure = FormatC("\nFailed reading %s.\nPossible reason: %s.", name.c_str(),
                                FailureReason(error));
            return false;
        }
        return true;
    }

    bool Read(int64_t s, SliceWork& w) {
        return Read(s, w.region.data(), g_.w * int(file16_ ? 2 : samples_), w);
    }

    // Its region is the slice's own (see readsIntoVolume_): read straight into it. A slice
    // whose reading failed stays unfilled.
    void ReadIntoVolume(int64_t s, int32_t slice, SliceWork& w) {
        if (Read(s, volume_->rows[size_t(slice) * size_t(volume_->height)], volume_->stride, w))
            FinishSlice(slice);
    }

    template <class T>
    const T* RegionRow(const SliceWork& w, int32_t r) const {
        return reinterpret_cast<const T*>(w.region.data()) + size_t(r) * size_t(g_.w) * samples_;
    }

    void StoreRegion(int32_t slice, const SliceWork& w) {
        const size_t n = size_t(g_.outWidth) * samples_;
        for (int32_t r = 0; r < g_.outHeight; ++r) {
            if (to8_) {
                uint8_t* dst = volume_->Row8(slice, r);
                if (!g_.window) {
                    std::memcpy(dst, RegionRow<uint8_t>(w, r), n);
                } else if (file16_) {
                    const uint16_t* src = RegionRow<uint16_t>(w, r);
                    for (size_t c = 0; c < n; ++c) dst[c] = table_[src[c]];
                } else {
                    const uint8_t* src = RegionRow<uint8_t>(w, r);
                    for (size_t c = 0; c < n; ++c) dst[c] = table_[src[c]];
                }
            } else {
                uint16_t* dst = volume_->Row16(slice, r);
                if (file16_) {
                    std::memcpy(dst, RegionRow<uint16_t>(w, r), n * 2);
                } else {
                    const uint8_t* src = RegionRow<uint8_t>(w, r);
                    for (size_t c = 0; c < n; ++c) dst[c] = src[c];
                }
            }
        }
        FinishSlice(slice);
    }

    void AverageGroup(int64_t start, int32_t slice, SliceWork& w) {
        const int32_t n = request_.averageSlices ? g_.fz : 1;
        std::fill(w.sums.begin(), w.sums.end(), uint64_t{0});
        for (int32_t i = 0; i < n; ++i) {
            const int64_t s = n == 1 && g_.fz > 1 ? start + (g_.fz / 2) * step_ : start + i * step_;
            if (!Read(s, w)) {
                if (!w.failure.empty()) return;
                continue;
            }
            if (file16_)
                AddBlocks(RegionRow<uint16_t>(w, 0), g_.w, g_.f, g_.outWidth, g_.outHeight,
                          w.sums.data());
            else
                AddBlocks(RegionRow<uint8_t>(w, 0), g_.w, g_.f, g_.outWidth, g_.outHeight,
                          w.sums.data());
        }
        StoreSums(slice, double(n) * g_.f * g_.f, w);
    }

    void StoreSums(int32_t slice, double d, const SliceWork& w) {
        const double low = request_.windowLow * d, high = request_.windowHigh * d;
        for (int32_t r = 0; r < g_.outHeight; ++r) {
            const uint64_t* sum = w.sums.data() + size_t(r) * size_t(g_.outWidth);
            if (!to8_) {
                uint16_t* dst = volume_->Row16(slice, r);
                for (int32_t c = 0; c < g_.outWidth; ++c)
                    dst[c] = static_cast<uint16_t>(sum[c] / d + 0.5);
                continue;
            }
            uint8_t* dst = volume_->Row8(slice, r);
            for (int32_t c = 0; c < g_.outWidth; ++c) {
                const double v = double(sum[c]);
                if (!g_.window)
                    dst[c] = static_cast<uint8_t>(v / d + 0.5);
                else if (v <= low)
                    dst[c] = 0;
                else if (v >= high)
                    dst[c] = 255;
                else
                    dst[c] = static_cast<uint8_t>((v - low) * 255 / (high - low) + 0.5);
            }
        }
        FinishSlice(slice);
    }

    const SliceBlockRequest& request_;
    const ImageReadContext& context_;
    BlockReadProgress* progress_;
    std::string& message_;
    VolumeBuffer* volume_;
    const bool to8_;
    bool file16_ = false;
    bool colourUnread_ = false;
    size_t samples_ = 1;  // samples a pixel of the read region and of the volume
    int32_t step_ = 1;
    int64_t s0_ = 0, last_ = 0;
    SliceBlockGeometry g_;
    std::vector<uint8_t> table_;
    // A file's region lies in a slice as it is read (one pixel a voxel, the volume's samples,
    // no grey window): it is read into the slice without a copy.
    bool readsIntoVolume_ = false;
    std::vector<uint8_t> filled_;  // per volume slice: 1 once a file filled it
};

}  // namespace

SliceBlockGeometry PlanSliceBlock(const SliceBlockRequest& request, const VolumeBuffer& volume,
                                  const BITMAPINFOHEADER& header, int32_t step) {
    const BITMAPINFOHEADER& resolution =
        request.resolution != nullptr ? *request.resolution : header;
    double ppmX = resolution.biXPelsPerMeter;
    if (ppmX < 1) ppmX = resolution.biYPelsPerMeter > 0 ? resolution.biYPelsPerMeter : 1000;
    const double pixelUm = 1000000.0 / ppmX;
    SliceBlockGeometry g;
    // A voxel smaller than a pixel (or a series without spacing) is read one pixel, one
    // sequence step per voxel rather than dividing by zero.
    g.f = std::max(1, Rounded(volume.scaleX * 1000.0 / pixelUm));
    g.fz = std::max(1, Rounded(double(g.f) * volume.scaleZ / std::max(step, 1)));
    const int32_t extraX = request.extraOffset != nullptr ? request.extraOffset[0] : 0;
    const int32_t extraY = request.extraOffset != nullptr ? request.extraOffset[1] : 0;
    g.x0 = std::max(0, Rounded(double(g.f) * volume.offsetX) + extraX);
    g.y0 = std::max(0, Rounded(double(g.f) * volume.offsetY) + extraY);
    g.w = std::max(0, std::min(g.f * volume.width, header.biWidth - g.x0));
    g.h = std::max(0, std::min(g.f * volume.height, std::abs(header.biHeight) - g.y0));
    if (header.biBitCount == 8 || header.biBitCount == 24) g.w -= g.w % 4;
    g.outWidth = std::min(volume.width, g.w / g.f);
    g.outHeight = std::min(volume.height, g.h / g.f);
    g.averaging = g.f > 1 || (g.fz > 1 && request.averageSlices);
    g.window = request.volume8 != nullptr &&
               (header.biBitCount == 16 ||
                (request.windowLow < request.windowHigh && request.windowHigh <= 255));
    return g;
}

int ReadSliceBlock(const SliceBlockRequest& request, const ImageReadContext& context,
                   BlockReadProgress* progress, std::string& message) {
    message.clear();
    try {
        BlockReader(request, context, progress, message).Run();
        return 1;
    } catch (const Failed&) {
        return 0;
    } catch (...) {
        message += "\nUnknown exception caught.";
        return 0;
    }
}
