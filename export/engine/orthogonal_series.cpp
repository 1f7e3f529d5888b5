/*
 * Writes a volume as a numbered series of transaxial, coronal or sagittal images.
 * WriteOrthogonalSeries picks 8- or 16-bit output samples from the mapping plan and hands over to
 * WriteSeries, which builds the grey table once and then alternates two steps: BatchFiller fills a
 * group of images from the source slices, and WriteImage turns, smooths, resamples and saves them
 * one at a time. The image buffers are reused from batch to batch, so a batch must be saved before
 * the next is filled. The plan comes from PlanOrthogonalMapping and has to be in the job
 * beforehand. The remaining functions derive numbers and history text from the same settings.
 */
#include "export/engine/orthogonal_series.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CImg.h"
#include "core/MemPageView.h"
#include "document/engine/slice_block_reader.h"
#include "export/engine/grey_gamma.h"
#include "formats/bmp_file.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"

namespace {

using Image8 = CImg<unsigned char, float>;
using Image16 = CImg<unsigned short, float>;

// Format 11 gets its extension through the default; WriteImage sends it to the same writer as
// TIFF, so only the name differs.
const char* Extension(int format) {
    switch (format) {
    case 0:
        return "bmp";
    case 1:
        return "tif";
    case 2:
        return "jpg";
    case 3:
        return "png";
    default:
        return "iif";
    }
}

// Output image k of a batch takes row `row` from source row `y` of slice `z` (or its column k).
template <typename Out>
class BatchFiller {
public:
    // Keeps references only, so the job, the table and the image vector must outlive the filler.
    BatchFiller(const OrthogonalSeriesJob& job, const std::vector<uint16_t>& table,
                std::vector<CImg<Out, float>>& images)
        : job_(job), table_(table), images_(images) {}

    // Fills images [0, count) with output images first .. first + count - 1.
    bool Fill(int first, int count, std::string& message) {
        const OrthogonalVolume& v = job_.volume;
        // A transaxial image is exactly one source slice, so its rows map one to one and slice
        // `first + b` fills image b.
        if (job_.orientation == 0) {
            for (int b = 0; b < count; ++b) {
                const int z = first + b;
                if (!WithSlice(z, message, [&](auto rowOf) {
                        for (int y = 0; y < v.height; ++y)
                            Put(images_[b].rows[y], rowOf(y), 0, v.width);
                    }))
                    return false;
            }
            return true;
        }
        // Each slice supplies one row to every image of the batch. With the slices in the outer
        // loop, a page is attached once per batch instead of once per image.
        for (int z = 0; z < v.slices; ++z) {
            // With 100 slices, slice 0 fills rows[99] and slice 99 fills rows[0].
            const int row = v.slices - 1 - z;  // the first slice is the top row
            if (!WithSlice(z, message, [&](auto rowOf) {
                    for (int b = 0; b < count; ++b) {
                        const int k = first + b;
                        if (job_.orientation == 1) {
                            Put(images_[b].rows[row], rowOf(k), 0, v.width);
                        } else {
                            // A sagittal image is v.height samples wide: column k is spread over
                            // the slice's rows, so each source row y gives the single sample
                            // out[y].
                            Out* out = images_[b].rows[row];
                            for (int y = 0; y < v.height; ++y) Put(out + y, rowOf(y), k, 1);
                        }
                    }
                }))
                return false;
        }
        return true;
    }

private:
    // Calls `use` with a function giving source row y of slice z as bytes.
    template <typename Use>
    bool WithSlice(int z, std::string& message, Use use) {
        const OrthogonalVolume& v = job_.volume;
        // Memory takes precedence over the pages. This path hands out 8-bit rows while Put chooses
        // the sample size from volume.bytes, so a job with `memory` set must have bytes 1.
        if (v.memory != nullptr) {
            const VolumeBuffer& m = *v.memory;
            // A slice or row beyond the end of the buffer yields null, which Put turns into zeros,
            // so the job may be larger than the buffer.
            use([&](int y) -> const uint8_t* {
                return z < m.slices && y < m.height ? m.Row8(z, y) : nullptr;
            });
            return true;
        }
        // `view_` is shared and attached anew for each slice, so row pointers must not be kept
        // after `use` returns. A failure here ends the whole series, not just one image.
        if (!view_.AttachPage(v.pages, z, 1, 0, 0, nullptr)) {
            message = FormatC("\nFailed to read slice %d from the buffer on disk.", z);
            return false;
        }
        use([&](int y) -> const uint8_t* {
            return v.bytes == 1 ? static_cast<const uint8_t*>(view_.plane8.rows[y])
                                : reinterpret_cast<const uint8_t*>(view_.plane16.rows[y]);
        });
        return true;
    }

    // `count` samples from sample `first` of a source row, mapped or copied.
    void Put(Out* out, const uint8_t* source, int first, int count) {
        // Absent source samples are written as 0 directly, without going through the grey table.
        if (source == nullptr) {
            std::fill(out, out + count, Out{0});
            return;
        }
        if (job_.volume.bytes == 1) {
            const uint8_t* s = source + first;
            for (int i = 0; i < count; ++i) out[i] = static_cast<Out>(table_[s[i]]);
        } else {
            // The cast comes before adding `first`, because `first` counts samples and not bytes.
            // The table needs 65536 entries here, since the sample itself is the index;
            // WriteSeries ensures that by building it with the same `bytes`.
            const uint16_t* s = reinterpret_cast<const uint16_t*>(source) + first;
            for (int i = 0; i < count; ++i) out[i] = static_cast<Out>(table_[s[i]]);
        }
    }

    const OrthogonalSeriesJob& job_;
    const std::vector<uint16_t>& table_;
    std::vector<CImg<Out, float>>& images_;
    MemPageView view_;
};

// Works on the image in place, in the order turn, smooth, resample, so smoothing acts on the
// original pixel grid. The changed buffer is overwritten by the next Fill. Returns 0 with
// `message` filled when a writer fails.
template <typename Out>
int WriteImage(const OrthogonalSeriesJob& job, CImg<Out, float>& image, const std::string& name,
               std::string& message) {
    if (job.orientation == 0 && std::fabs(job.turn) > 0.001f)
        image.Rotate(job.turn, 1, 1, 1.0f, false, nullptr, false);
    if (job.smoothFilter >= 0)
        for (int p = 0; p < job.smoothPasses; ++p) image.Smooth(job.smoothFilter, job.smoothSize);
    float px = job.pixelX, py = job.pixelY;
    CImg<Out, float> resampled;
    const CImg<Out, float>* out = &image;
    // Makes pixels square by bringing the coarser axis to the finer size: 20 by 10 gives the
    // factor 10 / 20 = 0.5 with axis argument 1, and the file is then saved with 10 for both
    // sizes.
    if (std::fabs(px - py) > 1e-4f) {
        const float smaller = std::min(px, py), larger = std::max(px, py);
        // The same row alignment WriteSeries allocates with. Padded rows are announced to
        // WriteJpgPng by the flag comparing stride with width.
        const int alignment = job.format == 2 || job.format == 3 ? 4 : 1;
        if (image.ResampleAxis(resampled, smaller / larger, 1, px > py ? 1 : 0, alignment))
            out = &resampled;
        px = py = smaller;
    }
    int error = 0, ok = 1;
    switch (job.format) {
    case 0:
        ok = SaveBmp(name.c_str(), out->rows[0], out->width, out->height, px, py,
                     job.palette != nullptr ? job.paletteEntries : 256, job.palette,
                     const_cast<PrivateImageBlock*>(job.block), &error, 0, 0, 1, 0, 0);
        break;
    case 2:
    case 3:
        ok = WriteJpgPng(name.c_str(), 100, 1, out->rows[0], out->width, out->height, px, py,
                         &error, job.block, 0, out->stride != out->width ? 1 : 0);
        break;
    case 1:
    case 11:
        ok = WriteTif(name.c_str(), out->rows[0], 2, out->width, out->height, px, py, 0, nullptr,
                      job.block, nullptr, &error, nullptr, 0, out->stride, 0, nullptr);
        break;
    default:
        return 1;
    }
    if (!ok)
        message = FormatC("\nFailed writing %s. \nPossible reason: %s", name.c_str(),
                          FailureReason(error));
    return ok;
}

template <typename Out>
int WriteSeries(const OrthogonalSeriesJob& job, BlockReadProgress* progress,
                OrthogonalSeriesResult& result, std::string& message) {
    const OrthogonalVolume& v = job.volume;
    const int count = OrthogonalImageCount(job);
    // A volume 1000 wide and 800 high with 500 slices gives 800 coronal images of 1000 x 500 or
    // 1000 sagittal images of 800 x 500.
    const int width = job.orientation == 2 ? v.height : v.width;
    const int height = job.orientation == 0 ? v.height : v.slices;
    const int alignment = job.format == 2 || job.format == 3 ? 4 : 1;
    // In memory every image reads its rows directly; from the pages a batch of images shares
    // one pass over the pages.
    const size_t imageBytes = size_t(width) * size_t(height) * sizeof(Out);
    int batch = 1;
    if (v.memory == nullptr && job.orientation != 0)
        batch = static_cast<int>(std::clamp<size_t>(
            job.batchBytes / std::max<size_t>(imageBytes, 1), 1, static_cast<size_t>(count)));
    std::vector<CImg<Out, float>> images;
    // Reserving the full batch keeps emplace_back from relocating images that are already
    // allocated.
    images.reserve(static_cast<size_t>(batch));
    for (int b = 0; b < batch; ++b) {
        images.emplace_back(width, height, alignment);
        if (images.back().rows == nullptr) {
            message = "\nOut of memory. ";
            return 0;
        }
    }
    const std::vector<uint16_t> table = GreyMappingTable(job.mapping, v.bytes);
    BatchFiller<Out> filler(job, table, images);
    for (int first = 0; first < count; first += batch) {
        // The last batch may be shorter: 800 images in batches of 536 leave 264, and the other
        // buffers stay unused.
        const int n = std::min(batch, count - first);
        if (!filler.Fill(first, n, message)) return 0;
        for (int b = 0; b < n; ++b) {
            const int k = first + b;
            const std::string name =
                MakeSeriesFileName(job.stem, Extension(job.format), OrthogonalFileNumber(job, k),
                                   kNoStamp, 0, 0, static_cast<int8_t>(job.digits));
            result.lastResult = WriteImage(job, images[b], name, message);
            if (!result.lastResult) return 0;
            ++result.written;
            if (progress == nullptr) continue;
            // A stop is noticed only after a file is complete, so the files written so far remain
            // and the return value is still that of a successful write; callers must look at
            // `stopped`.
            if (progress->Stopped()) {
                result.stopped = true;
                return result.lastResult;
            }
            // Computed from the index, not the number written, so it ends below 100: image 799 of
            // 800 shows 99.
            const int percent = k * 100 / count;
            progress->SetPos(percent);
            progress->SetText(
                FormatC("Saving %s images ..... %d%% done", job.progressName, percent));
        }
    }
    return result.lastResult;
}

}  // namespace

GreyMappingPlan PlanOrthogonalMapping(int sourceBytes, int outBytes, float windowMin,
                                      float windowMax, int dispLow, int dispHigh, int colorScheme,
                                      int gammaPercent) {
    GreyMappingPlan plan;
    plan.outBytes = outBytes;
    plan.gamma = GammaCurveOn(colorScheme, gammaPercent);
    if (plan.gamma) plan.exponent = GammaExponent(gammaPercent);
    // The window matters for this test only with 16-bit sources; 8-bit ones count as covering
    // their full range.
    const bool fullSixteen = sourceBytes != 2 || (windowMax >= 65535 && windowMin <= 0);
    // Values are copied only when nothing would change them: equal depth, full window, full
    // display range and no gamma. A change of depth always needs the table.
    plan.needed =
        !(sourceBytes == outBytes && fullSixteen && dispLow == 0 && dispHigh >= 255 && !plan.gamma);
    plan.low = windowMin;
    plan.high = windowMax;
    if (plan.needed) {
        const float span = windowMax - windowMin;
        // Display limits are positions on a 0..255 scale within the window. For a window of
        // 1000..5000, limits 51 and 204 give 51 * 4000 / 255 + 1000 = 1800 and 4200.
        plan.low = static_cast<float>(dispLow) * span / 255 + windowMin;
        plan.high = static_cast<float>(dispHigh) * span / 255 + windowMin;
    }
    return plan;
}

std::vector<uint16_t> GreyMappingTable(const GreyMappingPlan& plan, int sourceBytes) {
    const int entries = sourceBytes == 2 ? 65536 : 256;
    std::vector<uint16_t> table(static_cast<size_t>(entries));
    const float top = plan.outBytes == 2 ? 65535.0f : 255.0f;
    const int low = static_cast<int>(plan.low), high = static_cast<int>(plan.high);
    const float scale = top / (plan.high - plan.low);
    for (int v = 0; v < entries; ++v) {
        if (!plan.needed) {
            table[v] = static_cast<uint16_t>(v);
            continue;
        }
        float out;
        // Testing the top first settles an empty range: when low equals high, every value is
        // either at or above it or below it, so the scale is never used. For 1800..4200 onto
        // 0..255, 3000 gives 1200 * 0.10625 = 127.5, cut to 127.
        if (v >= high)
            out = top;
        else if (v <= low)
            out = 0;
        else
            out = std::trunc(static_cast<float>(v - low) * scale);
        // The curve acts on the already scaled value as a fraction of the top, so 0 and the top
        // stay where they are for a positive exponent.
        if (plan.gamma) out = std::trunc(std::pow(out / top, plan.exponent) * top);
        table[v] = static_cast<uint16_t>(std::clamp(out, 0.0f, top));
    }
    return table;
}

int OrthogonalIndexStep(float pixelX, float pixelY, float slicingPixel) {
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(pixelX > 0) || !(pixelY > 0)) return 0;
    // Divides by the smaller in-plane size, the one resampling leaves. The result is cut when X is
    // the smaller or equal one and rounded when Y is: 25 over 10 gives 2 in the first case and 3
    // in the second.
    const float q = pixelY >= pixelX ? slicingPixel / pixelX : slicingPixel / pixelY + 0.5f;
    return q < 1 ? 0 : static_cast<int>(q);
}

float TransaxialTurn(const RegPose& pose) {
    float theta = 0;
    return GetRotationAngleZ(pose, &theta) == 0 ? -theta : 0.0f;
}

std::string OrthogonalHistoryText(const OrthogonalHistory& h) {
    std::string text = "...";
    if (h.orientation == 1) text += "COR. ";
    if (h.orientation == 2) text += "SAG. ";
    // A VOI takes the place of the resize note; the two are not written together.
    if (h.voiViewing) {
        text += FormatC("VOI(%d,%d,%d). ", h.voiWidth, h.voiHeight, h.voiSlices);
    } else if (h.resize[0] > 1 || h.resize[1] > 1 || h.resize[2] > 1) {
        text += FormatC(h.resize[2] > 1 && h.meanIn3D ? "Resized(%dx%dx%d):3D mean. "
                                                      : "Resized(%dx%dx%d):2D mean. ",
                        h.resize[0], h.resize[1], h.resize[2]);
    }
    if (h.smoothFilter >= 0) {
        const std::string filter = h.smoothFilter == 0   ? FormatC("BoxCar,%d", h.smoothSize)
                                   : h.smoothFilter == 1 ? FormatC("Median,%d", h.smoothSize)
                                   : h.smoothFilter == 2 ? std::string("Gauss,3")
                                                         : std::string("Gauss,5");
        text += "Smoothed(" + filter + "). ";
    }
    if (std::fabs(h.turn) > 0.001f) {
        // The turn as the view shows it, in [0, 360).
        const float shown = std::fmod(360.0f - h.turn, 360.0f);
        text += FormatC("Rotated around Z by %.3f deg. ", static_cast<double>(shown));
    }
    return text;
}

int OrthogonalImageCount(const OrthogonalSeriesJob& job) {
    const OrthogonalVolume& v = job.volume;
    return job.orientation == 0 ? v.slices : job.orientation == 1 ? v.height : v.width;
}

int OrthogonalFileNumber(const OrthogonalSeriesJob& job, int k) {
    if (job.orientation == 0) return job.firstNumber + k * job.step;
    const int o = job.firstPosition + k * job.step;
    if (job.orientation == 2) return o;
    // Coronal numbers run downwards from the end. Taking the larger end keeps them from going
    // negative when the step overshoots the height: 267 images at step 3 from 0 with height 800
    // give an end of 801, so the numbers run from 800 down to 2.
    const int end =
        std::max(job.fullHeight, job.step * OrthogonalImageCount(job) + job.firstPosition);
    return end - 1 - o;
}

int WriteOrthogonalSeries(const OrthogonalSeriesJob& job, BlockReadProgress* progress,
                          OrthogonalSeriesResult& result, std::string& message) {
    // Clears what an earlier run left, so counts and message describe this run alone.
    result = OrthogonalSeriesResult{};
    message.clear();
    return job.mapping.outBytes == 2 ? WriteSeries<unsigned short>(job, progress, result, message)
                                     : WriteSeries<unsigned char>(job, progress, result, message);
}
