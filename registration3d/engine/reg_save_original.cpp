/*
 * Computes the output box for saving a registered pair at the original resolution, and builds the
 * difference series by reading the two saved series back from disk. RunRegDifference goes through
 * the indices pair by pair: the first pair with readable headers sizes the buffers, then both
 * sides are read, narrowed to bytes where the difference is 8-bit, subtracted in one output buffer
 * and written. The target and reference files must therefore be on disk before it runs. The
 * remaining functions only format status text.
 */
#include "registration3d/engine/reg_save_original.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "document/engine/image_files.h"
#include "document/engine/slice_block_reader.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "registration3d/engine/reg_save_names.h"
#include "registration3d/engine/reg_save_slices.h"

RegOutputBox OriginalOutputBox(const RegDatasetFrame& t, const RegDatasetFrame& r) {
    auto side = [](int own, int other, float otherPixel, float ownPixel) {
        if (!(otherPixel > 0 && ownPixel > 0)) return own;  // a record without pixel sizes
        // For example, 512 reference pixels of 0.2 mm are 409.6, so 410, target pixels of 0.25 mm.
        // A target of 400 then grows to 410, while one of 408 is kept because the gap is within 4.
        // A smaller scaled size never shrinks the target's, as the larger of the two wins.
        const int scaled = static_cast<int>(std::lround(float(other) * otherPixel / ownPixel));
        return std::abs(scaled - own) <= 4 ? own : std::max(own, scaled);
    };
    RegOutputBox box;
    box.width = side(t.width, r.width, r.pixelX, t.pixelX);
    // Rounds up to the next multiple of 4: 410 becomes 412.
    if (box.width % 4 != 0) box.width += 4 - box.width % 4;
    box.height = side(t.height, r.height, r.pixelY, t.pixelY);
    // The depth spans both volumes along z, counted in target x pixels. A target from 0 to 50 mm
    // and a reference from -5 to 55 mm span 60 mm, which gives 240 at 0.25 mm.
    const float tEnd = float(t.slices) * t.sliceSpacing + t.zOrigin;
    const float rEnd = float(r.slices) * r.sliceSpacing + r.zOrigin;
    const float depth = (std::max(tEnd, rEnd) - std::min(t.zOrigin, r.zOrigin)) / t.pixelX;
    // A zero pixel size makes the quotient infinite or NaN; the range test rejects both before the
    // conversion to int and falls back to the target's slice count.
    box.depth = depth > 0 && depth < 1e7f ? static_cast<int>(std::lround(depth)) : t.slices;
    return box;
}

namespace {

// One side of a pair as read: its own bytes per pixel, narrowed to a byte when the difference
// is 8-bit.
struct SideBuffer {
    std::vector<uint8_t> read;
    std::vector<uint8_t> narrow;
    int bytes = 1;

    // The returned pointer leads into one of the two member buffers, so it holds only until that
    // buffer is refilled or resized. The window is copied first, because DifferenceSideWindow
    // changes its arguments and the job's window must stay the same for the next slice.
    const uint8_t* ForDifference(bool wide, size_t pixels, const int window[2], bool original) {
        if (wide || bytes == 1) return read.data();
        int lo = window[0], hi = window[1];
        DifferenceSideWindow(original, lo, hi);
        narrow.resize(pixels);
        MapSideForDifference(reinterpret_cast<const uint16_t*>(read.data()), narrow.data(),
                             pixels, lo, hi);
        return narrow.data();
    }
};

}  // namespace

RegDifferenceResult RunRegDifference(const RegDifferenceJob& job, BlockReadProgress& progress,
                                     std::string& errors) {
    RegDifferenceResult result;
    const int count = job.last - job.first + 1;
    // The job's default indices, 0 and -1, give a count of 0 and end here, before the callback
    // runs.
    if (count < 1) return result;
    const bool wide = job.differenceExt == "tif";
    const ImageReadContext context;
    BITMAPINFOHEADER th{}, rh{};
    SideBuffer target, reference;
    std::vector<uint8_t> out;
    bool sized = false;
    for (int i = job.first; i <= job.last; ++i) {
        // Runs before the stop test and the file checks, so it happens even when the pass is
        // stopped at once or the first pair is missing.
        if (i == job.first && job.atFirstIndex) job.atFirstIndex();
        if (progress.Stopped()) {
            errors += "\nUser interruption. ";
            result.stopped = true;
            break;
        }
        progress.SetPos(static_cast<int>(double(i - job.first) * 100 / count + 0.5));
        const std::string tFile = RegSliceFileName(job.targetSeries, i, job.targetDigits, job.targetExt);
        const std::string rFile =
            RegSliceFileName(job.referenceSeries, i, job.referenceDigits, job.referenceExt);
        const std::string dFile =
            RegSliceFileName(job.differenceSeries, i, job.targetDigits, job.differenceExt);
        if (!FileExists(tFile) || !FileExists(rFile)) continue;
        std::string report;
        // The flag stays false after an unreadable header, so the next pair gets its chance to set
        // the sizes. Once set, the depths and buffers serve the rest of the pass.
        if (!sized) {
            if (!GetImageFileInfo(tFile, report, &th, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, uint8_t(job.targetDigits), 0, context) ||
                !GetImageFileInfo(rFile, report, &rh, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, uint8_t(job.referenceDigits), 0, context))
                continue;
            // Heights are compared without their sign, since a bitmap header gives a negative
            // height for rows stored top-down.
            if (th.biWidth != rh.biWidth || std::abs(th.biHeight) != std::abs(rh.biHeight)) break;
            target.bytes = th.biBitCount > 8 ? 2 : 1;
            reference.bytes = rh.biBitCount > 8 ? 2 : 1;
            const size_t pixels = size_t(th.biWidth) * size_t(std::abs(th.biHeight));
            target.read.resize(pixels * size_t(target.bytes));
            reference.read.resize(pixels * size_t(reference.bytes));
            out.resize(pixels * (wide ? 2 : 1));
            sized = true;
        }
        const int width = th.biWidth, height = std::abs(th.biHeight);
        const size_t pixels = size_t(width) * size_t(height);
        if (!ReadImageData(tFile, report, target.bytes, target.read.data(), &th, nullptr, nullptr,
                           nullptr, 0, 0, 0, 0, context) ||
            !ReadImageData(rFile, report, reference.bytes, reference.read.data(), &rh, nullptr,
                           nullptr, nullptr, 0, 0, 0, 0, context))
            continue;
        if (wide && (target.bytes != 2 || reference.bytes != 2)) continue;  // tif pairs only
        const uint8_t* t = target.ForDifference(wide, pixels, job.targetWindow, job.originalRange);
        const uint8_t* r =
            reference.ForDifference(wide, pixels, job.referenceWindow, job.originalRange);
        // The subtraction works in place on its first argument, so the target is copied to the
        // output buffer first. Its size, 2 bytes a pixel when wide and 1 otherwise, matches what
        // ForDifference returned.
        std::copy(t, t + out.size(), out.begin());
        if (wide)
            FormDifference16(reinterpret_cast<uint16_t*>(out.data()),
                             reinterpret_cast<const uint16_t*>(r), pixels);
        else
            FormDifference8(out.data(), r, pixels);
        // Pixels per metre become micrometres per pixel: 4000000 gives 0.25. Without a resolution
        // in the header 1.0 is used, and the x value serves both axes.
        const float um = th.biXPelsPerMeter > 0 ? 1000000.0f / float(th.biXPelsPerMeter) : 1.0f;
        if (!WriteRegSlice(dFile, job.differenceExt, out.data(), width, height, um, um,
                           job.range)) {
            errors += job.differenceExt == "tif" || job.differenceExt == "bmp"
                          ? FormatC("\nFailed writing difference image at sequence %d. ", i)
                          : FormatC("\nFailed writing image at sequence %d: %s. ", i,
                                    GetFileName(dFile).c_str());
            // A failed write ends the pass, unlike an unreadable pair, which is skipped; the files
            // written before it stay counted.
            break;
        }
        ++result.written;
        result.lastFile = dFile;
    }
    return result;
}

std::string RegDifferenceTitle(int count) {
    return FormatC("Saving %d difference images (read tar/ref images from disk): ", count);
}

std::string RegOriginalSummary(const RegOriginalOutcome& o) {
    // A stop replaces the whole summary, even if one side was already saved.
    if (o.stopped) return "User cancel. ";
    std::string text;
    if (o.saveTarget) text += FormatC("Save target %s.", o.targetOk ? "OK" : "failed");
    if (o.saveReference) text += FormatC("Save reference %s.", o.referenceOk ? "OK" : "failed");
    if (o.difference) text += FormatC("Difference image: %d files saved.", o.differenceFiles);
    return text;
}
