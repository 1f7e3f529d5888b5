// The 2D dataset saved again file by file: each image is loaded into the 2D window, mapped and
// smoothed there in place, written, and the current image is loaded again at the end.
#include <cmath>
#include <cstring>
#include <memory>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/ProgressWindowRelay.h"
#include "document/engine/file_type_index.h"
#include "export/engine/hu_range_block.h"
#include "export/engine/shown_grey_mapping.h"
#include "formats/bmp_file.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Indexed by the format number, hence the check for 0 to 3 before each use.
const char* const kExtensions[] = {"bmp", "tif", "jpg", "png"};

// The size is quoted for types 0 and 1 alone; the Gauss notes carry a fixed 3 or 5. The caller
// asks for a note only when the type is at most 3, so the default case stands for type 3.
std::string SmoothingNote(unsigned type, unsigned size) {
    switch (type) {
    case 0:
        return FormatC("Smoothed(BoxCar,%u). ", size);
    case 1:
        return FormatC("Smoothed(Median,%u). ", size);
    case 2:
        return "Smoothed(Gauss,3). ";
    default:
        return "Smoothed(Gauss,5). ";
    }
}

// Each pixel is used as an index into the table, so the table needs an entry for every value the
// image can hold: 256 for 8-bit data, 65536 for 16-bit data. The old values are lost, which is why
// the caller loads the image again afterwards.
template <typename Image>
void MapInPlace(Image& image, const std::vector<uint16_t>& table) {
    for (int y = 0; y < image.height; ++y) {
        auto* row = image.rows[y];
        for (int x = 0; x < image.width; ++x)
            row[x] = static_cast<decltype(row[0] + 0)>(table[row[x]]);
    }
}

}  // namespace

int CTarvelDoc::SaveProcessedImages(std::string& message, const char* prefix, int format,
                                    int single, unsigned smoothType, unsigned smoothSize,
                                    int smoothPasses) {
    // Set in advance so that the early return below carries this text; it is cleared once the
    // input has passed.
    message = "Programming error! Invalid input parameters. ";
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    ImageWindowModel* window = view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    // Overlay mode is exempt from the two conditions on colour data and on the 2D view, but not
    // from the others.
    if (prefix == nullptr || strFilePath.size() < 3 || window == nullptr ||
        (!bOverlayMode && (bRgbVolume || iViewMode != kView2D)))
        return 0;
    message.clear();
    const std::string ext = format >= 0 && format <= 3 ? kExtensions[format] : GetFileExt(prefix);
    if (format < 0 || format > 3) {
        // Nothing is written in a format the writers do not know.
        message = FormatC("\nUnknown or invalid output format required: %s. \n", ext.c_str());
        MessageBox(OwnerWindow(), QString::fromStdString(message), QStringLiteral("Error"),
                   MB_OK | MB_ICONERROR);
        return 0;
    }

    const int current = iCurImage;
    const int step = dsInfo.iSeqStep > 0 ? dsInfo.iSeqStep : 1;
    const int first = single ? current : dsInfo.iFirstSeq;
    // The end is exclusive. With a first number of 10, 4 images and a step of 2 it is 18, and
    // files 10, 12, 14 and 16 are saved. A step below 1 is raised to 1 above, since the loop would
    // otherwise never advance.
    const int end = single ? current + 1 : dsInfo.iFirstSeq + dsInfo.iTotalSeq * step;
    std::unique_ptr<CSimProgDlg> progress;
    std::unique_ptr<ProgressWindowRelay> relay;
    if (!single && dsInfo.iTotalSeq > 5) {
        progress = std::make_unique<CSimProgDlg>();
        progress->Create(CSimProgDlg::IDD, OwnerWindow());
        if (frame_ != nullptr) progress->AttachTaskbar(frame_->Taskbar(), true);
        progress->PlaceWindow(0);
        progress->show();
        relay = std::make_unique<ProgressWindowRelay>(*progress);
        relay->SetText(FormatC("Saving images ..... %d%% done", 0));
        relay->SetPos(0);
    }

    // Judged once from the image in the window before the loop; the mapping and the size of the
    // lookup table for the whole run rest on it.
    const bool sixteen = window->pImg16 != nullptr;
    const ShownGreyMapping mapping = PlanProcessedMapping(
        sixteen, fWindowMin, fWindowMax, iSchemeLow, iSchemeHigh, iColorScheme, iGammaPercent);
    const bool tif = format == kFileTif;
    const float top = tif ? 65535.0f : 255.0f;
    // One table serves all files, because the window and scheme settings are read once, before the
    // loop.
    const std::vector<uint16_t> table =
        ProcessedMappingTable(mapping, sixteen ? 65536 : 256, top, tif && !sixteen);
    // A copy, so that recalculating the range for the files leaves the document's own imageBlock
    // alone.
    PrivateImageBlock block8 = imageBlock;
    const bool deepImage = imgHeader.biBitCount == 16 || imgHeader.biBitCount == 32;
    if (!mapping.gammaUsed && mapping.rangeChanged && HounsfieldApplies(UnitContext()))
        block8 = HuRangeBlock(mapping.m, mapping.l, recInfo.huSlope, recInfo.huIntercept,
                              fWindowMin, fWindowMax, deepImage ? 65535.0f : 255.0f);
    // No block is written after a gamma curve, which a plain low and high cannot describe, nor
    // when the range is empty or reversed.
    const PrivateImageBlock* block8Used =
        !mapping.gammaUsed && block8.high > block8.low ? &block8 : nullptr;
    PrivateImageBlock block16 = imageBlock;
    const PrivateImageBlock* block16Used = block16.high > block16.low ? &block16 : nullptr;
    // The type is unsigned, so a caller's -1 arrives as a huge number and switches smoothing off.
    const bool smoothing = smoothType <= 3;
    // Smoothing runs on the data the writer takes: never on the display bits of 16-bit data.
    const bool smoothed = smoothing && (tif || !sixteen);

    bool failed = false;
    int width = 0, height = 0;
    // Allocated at the first 8-bit image going to TIFF and reused for the rest; the size check
    // inside the loop guarantees that later images fit it.
    std::unique_ptr<CImg<unsigned short, float>> widened;
    for (int n = first; n < end; n += step) {
        const std::string name = single ? std::string(prefix) + "." + ext
                                        : MakeSeriesFileName(prefix, ext, n, kNoStamp, 0, 0,
                                                             static_cast<int8_t>(nIndexLength));
        // A single save takes the image already in the window and does not load it first.
        if (!single) {
            std::string report;
            if (!LoadCurrentImage(n, report, 0, 0, -1, 1)) {
                message += report + FormatC("Failed to read at sequence %d.\n", n);
                failed = true;
                break;
            }
        }
        // The first image sets the size for the series. A later image of another size ends the
        // run, and files written before it stay on disk.
        if (n == first) {
            width = nCurImageWidth;
            height = nCurImageHeight;
        } else if (nCurImageWidth != width || nCurImageHeight != height) {
            message += FormatC(
                "\nInconsistent dataset: Sequence %d has dimension %dx%d instead "
                "of %dx%d \n",
                n, nCurImageWidth, nCurImageHeight, width, height);
            failed = true;
            break;
        }
        CDib& dib = window->dib;
        int error = 0, ok = 0;
        const float px = fImagePixelSizeX, py = fImagePixelSizeY;
        if (tif) {
            CImg<unsigned short, float>* image = window->pImg16.get();
            // There is no 16-bit data, so the 8-bit bits are widened pixel by pixel. Rows are
            // stepped by GetBytesPerLine because a row of the bitmap can be longer than the image
            // is wide.
            if (image == nullptr) {
                if (!widened)
                    widened = std::make_unique<CImg<unsigned short, float>>(width, height, 1);
                for (int y = 0; y < height; ++y) {
                    const uint8_t* bits = dib.GetBits() + size_t(y) * dib.GetBytesPerLine();
                    for (int x = 0; x < width; ++x) widened->rows[y][x] = bits[x];
                }
                image = widened.get();
            }
            // Mapping comes before smoothing, so the filter works on the output grey values.
            MapInPlace(*image, table);
            if (smoothing)
                for (int p = 0; p < smoothPasses; ++p)
                    image->Smooth(int(smoothType), int(smoothSize));
            ok = WriteTif(name.c_str(), image->rows[0], 2, width, height, px, py, 256, nullptr,
                          block16Used, wTiffTagFlag != 0 ? &tiffTags : nullptr, &error, nullptr, 0,
                          image->stride, 0, nullptr);
        } else {
            // The writers below take the bits of the bitmap, so 8-bit data is mapped and smoothed
            // in pImg8 and then copied there row by row. With 16-bit data the display bits go out
            // as they stand.
            if (!sixteen && window->pImg8) {
                CImg<unsigned char, float>& image = *window->pImg8;
                MapInPlace(image, table);
                if (smoothing)
                    for (int p = 0; p < smoothPasses; ++p)
                        image.Smooth(int(smoothType), int(smoothSize));
                for (int y = 0; y < height; ++y)
                    std::memcpy(dib.GetBits() + size_t(y) * dib.GetBytesPerLine(), image.rows[y],
                                size_t(width));
            }
            if (format == kFileBmp) {
                // The file gets a colour table over the full 0 to 255; the narrower scheme range
                // is put back for the window right after the write, whether or not it succeeded.
                dib.SetColorTable(0, 255, kSchemeKeep, -1, nullptr);
                ok = WriteBmp(name.c_str(), dib.GetBits(), dib.GetHeader(),
                              block8Used ? &block8 : nullptr, &error, 0, 0, 0);
                if (iSchemeLow > 0 || iSchemeHigh < 255)
                    dib.SetColorTable(iSchemeLow, iSchemeHigh, kSchemeKeep, -1, nullptr);
            } else {
                ok = WriteJpgPng(name.c_str(), 100, 1, dib.GetBits(), width, height, px, py, &error,
                                 block8Used, 0, 1);
            }
        }
        if (!ok) {
            message += FormatC("\nFailed to write to %s. \nPossible reason: %s. \n", name.c_str(),
                               FailureReason(error));
            failed = true;
            break;
        }
        if (relay) {
            // Stopping is not counted as a failure: the log and the SPR file are still made for
            // the files written so far, and the result is 1.
            if (relay->Stopped()) break;
            // With a first number of 10 and an end of 18, file 14 shows 4 * 100 / 8 = 50 percent.
            const int percent = (n - first) * 100 / std::max(end - first, 1);
            relay->SetPos(percent);
            relay->SetText(FormatC("Saving transaxial(X-Y) images ..... %d%% done", percent));
        }
    }
    progress.reset();

    if (!failed && !single) {
        std::string description = "...";
        if (smoothed) description += SmoothingNote(smoothType, smoothSize);
        // The w part of a rotation quaternion is 1 when there is no turn, so a departure from 1
        // marks the images as rotated.
        if (std::fabs(poseView.rotation.w - 1.0f) > 1e-7f) description += "Rotated. ";
        LogConversionValues conversion;
        if (mapping.rangeChanged && !mapping.gammaUsed && (mapping.m > 0 || mapping.l < 65535))
            conversion = GetLogConversionValues(mapping.m, mapping.l, tif ? 2 : 1);
        std::string report;
        SaveLogCS(prefix, description.c_str(), report,
                  conversion.hasRange ? &conversion.convMin : nullptr,
                  conversion.hasRange ? &conversion.convMax : nullptr,
                  conversion.hasHounsfield ? &conversion.huSlope : nullptr,
                  conversion.hasHounsfield ? &conversion.huIntercept : nullptr);
        // A line break is added even when the log report is empty, so callers must judge success
        // by the result and not by an empty message.
        message += "\n" + report;
        const std::string firstFile = MakeSeriesFileName(prefix, ext, first, kNoStamp, 0, 0,
                                                         static_cast<int8_t>(nIndexLength));
        if (FileExists(firstFile)) CreateSprFile(firstFile, nullptr, nIndexLength);
    }
    if (failed)
        MessageBox(OwnerWindow(), QString::fromStdString(message), QStringLiteral("Error"),
                   MB_OK | MB_ICONERROR);
    std::string quiet;
    // Brings back the image shown at the start with its unmapped values, after failures and stops
    // too. Its report is dropped, so the message about the save stays as it is.
    LoadCurrentImage(current, quiet, 0, 0, -1, 1);
    return failed ? 0 : 1;
}
