// The overlaid picture slice by slice: the primary slice and the matching slices of every
// secondary are read, each secondary is brought into the primary's grid as one channel, and the
// channels are blended into blue-green-red pixels, written as BMP files and/or left in the
// caller's buffer.
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/OverlaySetup.h"
#include "core/band_pool.h"
#include "document/CTarvelDoc.h"
#include "export/engine/overlay_series.h"
#include "formats/bmp_file.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "formats/jpg_png_file.h"
#include "platform/c_locale.h"
#include "platform/qt/CSimProgDlg.h"

namespace {

// A 16-bit primary slice narrowed to its first `count` bytes through its data window.
void NarrowPrimary(uint8_t* buffer, size_t count, uint16_t low, uint16_t high) {
    // An empty or reversed window is replaced by the full 16-bit range, which also keeps the
    // division below away from zero.
    if (low >= high) {
        low = 0;
        high = 65535;
    }
    const double gain = 255.0 / double(high - low);
    const auto* values = reinterpret_cast<const uint16_t*>(buffer);
    // Works in place from the front: byte k is written after value k has been read from bytes 2k
    // and 2k + 1, so no unread value is overwritten.
    for (size_t k = 0; k < count; ++k) {
        const uint16_t v = values[k];
        // With a window of 1000 to 3000 the value 2000 gives 1000 * 0.1275 = 127.5 and is cut to
        // 127.
        buffer[k] = v >= high ? 255 : v <= low ? 0 : static_cast<uint8_t>(double(v - low) * gain);
    }
}

// How one secondary's slices were read.
struct ChannelRead {
    // Stays false until both slices are in place, so an early exit from the reading loop counts as
    // a failure.
    bool read = false;
    std::string failedFile;
    int error = 0;
};

std::string ReadFailure(const std::string& file, int error) {
    return FormatC("\nFailed to read %s. \nPossible reason: %s", file.c_str(),
                   FailureReason(error));
}

}  // namespace

// Composes the slices from first up to, but not including, last. Each goes to fileName's series
// when that is given and into rgbTarget when that is given; a target holds one picture, so over
// several slices the last one remains. The report is cleared first. The result is that of the last
// slice handled, and earlier blend or write failures are found in the report only.
int CTarvelDoc::SaveOverlaidImages(std::string& report, const OverlaySetup& setup, int first,
                                   int last, const char* fileName, uint8_t* rgbTarget,
                                   uint8_t displayMode, int writeMasks) {
    (void)displayMode;  // the blend takes its mode from the setup
    report.clear();
    if (!bOverlayMode) {
        report = "\nSecondary mode is not initialized! ";
        return 0;
    }
    // Without a primary the slices are numbered by the secondary series instead.
    const DatasetInfo* series = setup.primaryBytes != 0 ? &dsInfo : pOverlayDsInfo.get();
    if (series == nullptr || series->iTotalSeq < 1) {
        report = "\nSomething is wrong with the datasets: no proper dataset info! ";
        return 0;
    }
    if (setup.primaryBytes > 2) {
        report = FormatC("Primary image has %d bytes per pixel! ", setup.primaryBytes);
        return 0;
    }
    // Limits and step come from the series chosen above, so the loop below runs on file sequence
    // numbers.
    const OverlaySeriesRange range =
        PlanOverlaySeries(first, last, series->iFirstSeq, series->iSeqStep, series->iTotalSeq);
    // The clamp keeps every k within the eight secondaries supported here, whatever the setup's
    // count says.
    const int count = std::clamp<int>(setup.secondaryCount, 0, 8);
    const int width = setup.primaryWidth, height = setup.primaryHeight;
    const size_t pixels = size_t(width) * size_t(height);
    const size_t secondaryPixels = size_t(setup.secondaryWidth) * size_t(setup.secondaryHeight);
    // Counted in 16-bit values and rounded up, so that 8-bit slices fit too: 101 x 101 pixels of
    // one byte are 10201 bytes and need 5101 values.
    const size_t planeValues = (secondaryPixels * std::max<size_t>(1, setup.secondaryBytes) + 1) / 2;
    // Masks need blend mode 3 and a file name, from which their own names are formed.
    const bool masks = writeMasks && setup.blendMode == 3 && fileName != nullptr;
    // BMP rows are padded to 4 bytes; the caller's buffer takes them packed.
    const size_t fileRow = (size_t(width) * 3 + 3) / 4 * 4;

    std::vector<uint8_t> primary, channels, rgb, padded, maskPlanes;
    // Each secondary's two slices: those of secondary k at 2k and 2k + 1.
    std::vector<uint16_t> planes;
    // All buffers are allocated once, before the loop, so a lack of memory is reported before
    // anything is written.
    try {
        if (setup.primaryBytes != 0) primary.resize(pixels * setup.primaryBytes);
        channels.resize(pixels * size_t(std::max(1, count)));
        planes.resize(planeValues * 2 * size_t(std::max(1, count)));
        if (rgbTarget == nullptr) rgb.resize(pixels * 3);
        if (fileName != nullptr && fileRow != size_t(width) * 3) padded.resize(fileRow * height);
        if (masks) maskPlanes.resize(pixels * size_t(count));
    } catch (const std::bad_alloc&) {
        report = "\nNot enough memory to overlay the images. ";
        return 0;
    }
    // Blending goes straight into the caller's buffer if there is one; it must hold width * height
    // * 3 bytes.
    uint8_t* picture = rgbTarget != nullptr ? rgbTarget : rgb.data();

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = uint32_t(fileRow * height);
    // The pixel size is in micrometres: 10 um gives 100000 pixels per metre. A size of zero or
    // less leaves the field at 0.
    if (setup.pixelSizeX > 0) header.biXPelsPerMeter = int32_t(1000000.0f / setup.pixelSizeX);
    if (setup.pixelSizeY > 0) header.biYPelsPerMeter = int32_t(1000000.0f / setup.pixelSizeY);

    // Rounded up to count a partial last step: 0 to 10 in steps of 3 gives 12 / 3 = 4 slices, at
    // 0, 3, 6 and 9.
    const int slices = (range.stop - range.start + range.step - 1) / range.step;
    std::unique_ptr<CSimProgDlg> progress;
    // Short runs, including the single slice drawn by SetupOverlayDisplay, get no progress window.
    if (slices > 5) {
        progress = std::make_unique<CSimProgDlg>();
        progress->Create(CSimProgDlg::IDD, OwnerWindow());
        progress->textEdit->setText(QStringLiteral("Saving overlaid images ..... 0% done"));
        progress->SetPos(0);
        progress->show();
    }
    const DatasetInfo* secondaries = pOverlayDsInfo.get();
    const int secondaryFirst = secondaries != nullptr ? secondaries->iFirstSeq : 0;
    // One past the last sequence number of the secondaries; without their information the range is
    // empty and every slice reads as zeros.
    const int secondaryEnd =
        secondaries != nullptr ? secondaryFirst + secondaries->iTotalSeq : secondaryFirst;
    const auto digits = static_cast<int8_t>(nIndexLength);
    std::vector<ChannelRead> reads(size_t(std::max(0, count)));
    int result = 0;
    for (int n = range.start, done = 0; n < range.stop; n += range.step, ++done) {
        if (progress) {
            // Stopping here keeps the result of the slice before, and the files already written
            // stay on disk.
            if (progress->PumpMessages()) break;
            const int percent = done * 100 / std::max(1, slices);
            progress->SetPos(percent);
            progress->textEdit->setText(QString::fromStdString(
                FormatC("Saving overlaid images ..... %d%% done", percent)));
        }
        // Maps the primary's slice number into the secondary series: with shiftZ = 10 and zoomZ =
        // 2, number 25 gives 7.5 and is cut to 7. The slice after it is read as well, so
        // PackChannel has one on either side of the position.
        const int slice = static_cast<int>((float(n) - setup.shiftZ) / setup.zoomZ);
        int error = 0;
        if (setup.primaryBytes != 0) {
            const std::string file = FindSeriesFile(strFilePath, n, digits);
            if (!ReadImageFile(file, setup.primaryBytes, primary.data(), width, height, nullptr,
                               nullptr, nullptr, &error, 0, n, nullptr, 1, 0, 0)) {
                // An unreadable primary ends the whole run, not just this slice.
                report += ReadFailure(file, error);
                result = 0;
                break;
            }
            if (setup.primaryBytes == 2)
                NarrowPrimary(primary.data(), pixels, setup.low[0], setup.high[0]);
        }
        // The buffer is reused from slice to slice, so the channels of the previous one are wiped
        // first.
        std::fill(channels.begin(), channels.end(), uint8_t(0));
        // The secondaries' files are read at once, one secondary a thread; the first failure in
        // their order is the one reported, as if they had been read one after another.
        std::fill(reads.begin(), reads.end(), ChannelRead{});
        // Each k touches only its own pair of planes and its own entry in reads, which is why no
        // lock is needed. The report is left alone here and written after the run, on the calling
        // thread.
        BandPool::Shared().Run(count, 1, [&](int k0, int k1) {
            for (int k = k0; k < k1; ++k) {
                uint16_t* lower = planes.data() + size_t(2 * k) * planeValues;
                uint16_t* upper = lower + planeValues;
                ChannelRead& r = reads[size_t(k)];
                // Slices outside the secondary's series read as empty; the one past its last
                // slice as a copy of the last.
                const auto read = [&](int index, uint16_t* into) {
                    const std::string file = FindSeriesFile(strOverlayFile[k], index, digits);
                    if (ReadImageFile(file, setup.secondaryBytes, into, setup.secondaryWidth,
                                      setup.secondaryHeight, nullptr, nullptr, nullptr, &r.error, 0,
                                      index, nullptr, 1, 0, 0))
                        return true;
                    r.failedFile = file;
                    return false;
                };
                // For a secondary numbered 0 to 99, slice -1 gives an empty lower plane and reads
                // slice 0 as the upper, while slice 99 is read and then copied upward.
                if (slice < secondaryFirst || slice >= secondaryEnd)
                    std::fill(lower, lower + planeValues, uint16_t(0));
                else if (!read(slice, lower))
                    continue;
                if (slice + 1 >= secondaryEnd || slice + 1 < secondaryFirst)
                    std::copy(lower, lower + planeValues, upper);
                else if (!read(slice + 1, upper))
                    continue;
                r.read = true;
            }
        });
        bool stopped = false;
        for (int k = 0; k < count && !stopped; ++k) {
            const ChannelRead& r = reads[size_t(k)];
            if (!r.read) {
                report += ReadFailure(r.failedFile, r.error);
                stopped = true;
                break;
            }
            uint16_t* lower = planes.data() + size_t(2 * k) * planeValues;
            // Entry 0 of the windows belongs to the primary, so secondary k uses k + 1. The values
            // are local copies because PackChannel takes pointers and the setup is const.
            uint16_t low = setup.low[k + 1], high = setup.high[k + 1];
            // An empty window is widened to the full range of the secondary's pixel depth.
            if (high <= low) {
                low = 0;
                high = setup.secondaryBytes == 2 ? 65535 : 255;
            }
            if (!setup.PackChannel(channels.data(), uint8_t(k), lower, &low, &high,
                                   lower + planeValues, static_cast<uint16_t>(n))) {
                report += FormatC("\nFailed to extract transformed secondary image at slice %d. ",
                                  n);
                stopped = true;
            }
        }
        // A secondary that cannot be read or transformed ends the run with 0, before this slice is
        // blended or written.
        if (stopped) {
            result = 0;
            break;
        }
        result = setup.Blend(picture, channels.data(), primary.empty() ? nullptr : primary.data(),
                             pOverlayColors.get(), nullptr,
                             masks ? maskPlanes.data() : nullptr);
        // Unlike a read failure, a failed blend skips just this slice and the loop goes on.
        if (!result) {
            report += FormatC("\nFailed to overlay images at slice %d. ", n);
            continue;
        }
        if (fileName != nullptr) {
            const std::string name = FindSeriesFile(fileName, n, digits);
            // Names of 8 characters or fewer are not written, and the blend's result stands.
            if (name.size() > 8) {
                const uint8_t* rows = picture;
                // The picture's rows are packed but the file's are not, so they are copied to
                // their padded places. The filler bytes stay zero from the resize.
                if (!padded.empty()) {
                    for (int y = 0; y < height; ++y)
                        std::memcpy(padded.data() + size_t(y) * fileRow,
                                    picture + size_t(y) * width * 3, size_t(width) * 3);
                    rows = padded.data();
                }
                result = WriteBmp(name.c_str(), rows, &header, nullptr, &error, 0, 0, 0);
                if (!result)
                    report += FormatC(
                        "\nFailed to write overlaidimage at slice %d into:\n  %s\n  Possible "
                        "reason: %s ",
                        n, name.c_str(), FailureReason(error));
            }
        }
        // One mask per secondary, taken from consecutive planes of width * height bytes. A mask
        // that cannot be named or written is reported but does not change the result.
        for (int k = 0; masks && k < count; ++k) {
            const std::string mask = OverlayMaskFileName(fileName, strOverlayFile[k], n, digits);
            if (mask.empty()) {
                report += FormatC("\nNo mask file name can be formed from %s. ",
                                  strOverlayFile[k].c_str());
                continue;
            }
            if (!WriteJpgPng(mask.c_str(), 100, 1, maskPlanes.data() + size_t(k) * pixels, width,
                             height, setup.pixelSizeX, setup.pixelSizeY, &error, nullptr, 0, 0))
                report += FormatC("\nFailed to write mask %s. \nPossible reason: %s",
                                  mask.c_str(), FailureReason(error));
        }
    }
    return result;
}
