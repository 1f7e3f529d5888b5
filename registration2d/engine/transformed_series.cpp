/*
 * Writes the primary series again in the geometry of the secondary series, one file per secondary
 * slice. WriteTransformedSeries reads the image size once from the primary's header, then for each
 * secondary index finds the matching primary slice, reads it into one shared buffer, resamples
 * that buffer in place and hands it to WriteSlice. A slice that fails is counted and the run goes
 * on, so one bad file does not end the series. TransformedSeriesReport turns the counts into the
 * closing message.
 */
#include "registration2d/engine/transformed_series.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/engine/image_files.h"
#include "formats/bmp_file.h"
#include "formats/file_names.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "registration2d/engine/overlay_dialog_rules.h"

void ResamplePrimarySlice(const OverlaySetup& setup, void* pixels, int bytesPerPixel, int width,
                          int height) {
    OverlaySetup own = setup;
    // Both size pairs become the slice's own, because source and destination are the same buffer
    // and neither may be indexed beyond width x height.
    own.secondaryWidth = static_cast<uint16_t>(width);
    own.secondaryHeight = static_cast<uint16_t>(height);
    own.primaryWidth = static_cast<uint16_t>(width);
    own.primaryHeight = static_cast<uint16_t>(height);
    const size_t bytes = size_t(width) * size_t(height) * size_t(bytesPerPixel);
    // The resampler writes into pixels while it reads, so it needs an untouched source; without
    // the copy it would pick up pixels it had already replaced.
    std::vector<uint8_t> copy(static_cast<uint8_t*>(pixels), static_cast<uint8_t*>(pixels) + bytes);
    if (bytesPerPixel == 2)
        ResampleOverlaySlice16(own, static_cast<uint16_t*>(pixels), -1,
                               reinterpret_cast<const uint16_t*>(copy.data()),
                               reinterpret_cast<const uint16_t*>(copy.data()));
    else
        ResampleOverlaySlice8(own, static_cast<uint8_t*>(pixels), -1, copy.data(), copy.data());
}

namespace {

bool WriteSlice(const std::string& name, int type, const void* pixels, int width, int height,
                int bytes, float pixelX, float pixelY) {
    int error = 0;
    // 16-bit data goes to TIFF whatever the type says; only 8-bit data reaches the BMP and JPG/PNG
    // branches.
    if (bytes == 2)
        return WriteTif(name.c_str(), pixels, 2, width, height, pixelX, pixelY, 0, nullptr,
                        nullptr, nullptr, &error, nullptr, 0, 0, 0, nullptr) != 0;
    if (type == 2)  // bmp
        return SaveBmp(name.c_str(), pixels, width, height, pixelX, pixelY, 256, nullptr,
                       nullptr, &error, 0, 0, 1, 1, 0) != 0;
    return WriteJpgPng(name.c_str(), 100, 1, pixels, width, height, pixelX, pixelY, &error,
                       nullptr, 0, 0) != 0;
}

}  // namespace

TransformedSeriesResult WriteTransformedSeries(const TransformedSeriesJob& job) {
    TransformedSeriesResult result;
    const ImageReadContext context;
    std::string report;
    BITMAPINFOHEADER header{};
    if (!GetImageFileInfo(job.primaryPath, report, &header, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, uint8_t(job.primaryDigits), 0, context)) {
        // Without the header there is no buffer size, so the whole series counts as failed.
        result.failed = job.count;
        return result;
    }
    // A bitmap header may hold a negative height for top-down rows; the buffer needs its
    // magnitude.
    const int width = header.biWidth, height = std::abs(header.biHeight);
    const int bytes = job.primaryBits == 16 ? 2 : 1;
    const int type = OverlayFilterIndex(job.primaryPath);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(bytes));
    for (int k = 0; k < job.count; ++k) {
        // A stopped run leaves the remaining slices uncounted, so written plus failed can be less
        // than count.
        if (job.stopped && job.stopped(k)) break;
        const int i = job.firstIndex + k;
        // With zoomZ 2 and shiftZ -10, secondary slice 8 takes primary slice 6, while slice 3
        // gives -3 and is counted as failed. The output file carries the secondary's number, 8,
        // not 6.
        const int primarySlice = OverlayPrimarySlice(job.setup, i);
        if (primarySlice < 0) {  // before the primary series
            ++result.failed;
            continue;
        }
        const std::string source =
            FindSeriesFile(job.primaryPath, primarySlice, int8_t(job.primaryDigits));
        int error = 0;
        // The buffer is reused, so it is cleared to keep the previous slice from showing through
        // where a read fills less than the whole.
        std::memset(pixels.data(), 0, pixels.size());
        if (!ReadImageFile(source, bytes, pixels.data(), width, height, nullptr, nullptr, nullptr,
                           &error, 0, -1, nullptr, 1, 0, 0, context)) {
            ++result.failed;
            continue;
        }
        ResamplePrimarySlice(job.setup, pixels.data(), bytes, width, height);
        const std::string name = TransformedFileName(job.primaryPath, job.primaryDigits, i);
        if (WriteSlice(name, type, pixels.data(), width, height, bytes, job.setup.pixelSizeX,
                       job.setup.pixelSizeY))
            ++result.written;
        else
            ++result.failed;
    }
    return result;
}

std::string TransformedSeriesReport(const TransformedSeriesResult& result, int count,
                                    const std::string& firstOutput) {
    std::string text = FormatC("%d of %d transformed slices were written to %s", result.written,
                               count, GetFolder(firstOutput, true).c_str());
    if (result.failed > 0)
        text += FormatC("\n%d slices could not be read or written.", result.failed);
    return text;
}
