// One orthogonal view as one image file, as the user sees it.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/engine/file_type_index.h"
#include "export/engine/hu_range_block.h"
#include "export/engine/shown_grey_mapping.h"
#include "formats/bmp_file.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"

namespace {

// Source row r of the view (or, transposed, column r) into row `row` of the output.
template <typename Out, typename In>
void CopyPlane(CImg<Out, float>& out, const In* base, size_t rowStep, int rows, int columns,
               bool transpose, const std::vector<uint16_t>* table) {
    // The row step counts pixels, not bytes. Output pixels beyond the source's rows or columns
    // start as 0 and still pass through the table, so they end up as its entry for 0. A table
    // needs an entry for every value of the output type, since the value is converted to that type
    // before the lookup.
    for (int j = 0; j < out.height; ++j)
        for (int i = 0; i < out.width; ++i) {
            // Transposed, output pixel (i = 5, j = 2) is read from source row 5, column 2;
            // otherwise from row 2, column 5.
            const int r = transpose ? i : j, c = transpose ? j : i;
            Out v = 0;
            if (r < rows && c < columns)
                v = static_cast<Out>(base[size_t(r) * rowStep + size_t(c)]);
            out.rows[j][i] = table != nullptr ? static_cast<Out>((*table)[v]) : v;
        }
}

}  // namespace

// The volume supplies the size of the output and the view's window supplies the pixels. BMP, JPG
// and PNG are made from the window's display bits, TIFF and IIF from its image data. Each refusal
// leaves a reason in the message and returns 0; otherwise the result is that of the file writer.
int CTarvelDoc::SaveViewImage(std::string& message, int orientation, const char* fileStem,
                              int format, int smoothType, int smoothSize, int smoothPasses) {
    message.clear();
    if (fileStem == nullptr) {
        message = "No file name given.";
        return 0;
    }
    if (strFilePath.size() < 3) {
        message = FormatC("Invalid input: %s", strFilePath.c_str());
        return 0;
    }
    const bool voiViewing = iViewMode == kView3DVoi;
    const MemManager& pages = voiViewing ? memMgr2 : memMgr;
    // The volume in memory counts when it has rows and the page store is empty; the page sizes
    // taken next are then replaced by its own.
    const bool inMemory = pImg3D && pImg3D->rows != nullptr && pages.pageCount == 0;
    int sizeX = pages.width, sizeY = pages.height,
        sizeZ = std::min(voiViewing ? nVoiSlices : nVolSlices, pages.pageCount);
    if (inMemory) {
        sizeX = pImg3D->width;
        sizeY = pImg3D->height;
        sizeZ = pImg3D->slices;
    }
    if (sizeX < 1 || sizeY < 1 || sizeZ < 1) {
        message = FormatC("Invalid volume: %d slices of %dx%d", sizeZ, sizeX, sizeY);
        return 0;
    }
    static const char* const kExtensions[] = {"bmp", "tif", "jpg", "png"};
    if (!(format >= kFileBmp && format <= kFilePng) && format != kFileIif) {
        message = FormatC("\nUnknown or invalid output format required: %s. \n",
                          GetFileExt(fileStem).c_str());
        return 0;
    }
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    static const ImageWindowId kWindows[] = {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                             ImageWindowId::Sagittal};
    // This range check also guards the axis tables further down, which are indexed by orientation
    // without another test. A missing frame, view or window ends in the same error as a bad
    // orientation.
    ImageWindowModel* window = view != nullptr && orientation >= 0 && orientation <= 2
                                   ? view->ImageWindow(kWindows[orientation])
                                   : nullptr;
    if (window == nullptr) {
        message = FormatC("Unknown orientation required: %d", orientation);
        return 0;
    }

    // Resize factors enlarge the pixels of a binned volume; in VOI viewing they are left out.
    const float scale[3] = {float(voiViewing ? 1 : iResizeX), float(voiViewing ? 1 : iResizeY),
                            float(voiViewing ? 1 : iResizeZ)};
    const float pixel[3] = {fPixelSizeX * scale[0], fPixelSizeY * scale[1], fPixelSizeZ * scale[2]};
    // Volume axes that become the width and height of the image. A volume of 512 x 400 x 300 gives
    // 512 x 400 transaxial, 512 x 300 coronal and 400 x 300 sagittal images.
    static const int kAxes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const int sizes[3] = {sizeX, sizeY, sizeZ};
    const int width = sizes[kAxes[orientation][0]], height = sizes[kAxes[orientation][1]];
    float px = pixel[kAxes[orientation][0]], py = pixel[kAxes[orientation][1]];
    const bool tif = format == kFileTif || format == kFileIif;
    const int outBytes = tif ? 2 : 1;
    const int sourceBytes = inMemory ? 1 : static_cast<int>(pages.bytesPerPixel);
    const ShownGreyMapping mapping =
        PlanViewMapping(sourceBytes, outBytes, fWindowMin, fWindowMax, iSchemeLow, iSchemeHigh,
                        iColorScheme, iGammaPercent);
    PrivateImageBlock block{};
    const PrivateImageBlock* blockUsed = nullptr;
    if (HounsfieldApplies(UnitContext()) && !mapping.gammaUsed) {
        const bool deep = imgHeader.biBitCount == 16 || imgHeader.biBitCount == 32;
        // Deep data is scaled to 65535 unless the 3D view shows the volume from memory, which
        // counts as one byte per voxel above.
        const float full = deep && !(iViewMode == kView3D && inMemory) ? 65535.0f : 255.0f;
        block = HuRangeBlock(mapping.m, mapping.l, recInfo.huSlope, recInfo.huIntercept, fWindowMin,
                             fWindowMax, full);
        blockUsed = &block;
    }
    RGBQUAD palette[256];
    const RGBQUAD* paletteUsed = pPalette.get();
    int paletteEntries = nPaletteEntries;
    // Other formats, and BMP when no colour scale applies, keep the document's palette, which may
    // be null.
    if (format == kFileBmp && ColourScalePalette(palette, mapping.gammaUsed)) {
        paletteUsed = palette;
        paletteEntries = 256;
    }

    const std::string name =
        std::string(fileStem) + "." + (format == kFileIif ? "iif" : kExtensions[format]);
    // The sagittal window has Y running down its rows and Z along its columns, whereas the file
    // has Y across, so rows and columns are swapped on copying.
    const bool transpose = orientation == 2;
    // JPG and PNG images are created with rows aligned to 4; the writer is told below whether the
    // stride then differs from the width.
    const int alignment = format == kFileJpg || format == kFilePng ? 4 : 1;
    int error = 0, ok = 0;
    // Viewers expect square pixels, so an image whose pixel sizes differ is resampled along its
    // coarser axis to the finer size: 0.02 by 0.01 is resampled along x with the ratio 0.5. The
    // sizes are changed before the write call, and the writers capture them by reference, so the
    // file records the new ones. The resampled image lives in this lambda, so writing has to
    // finish inside it.
    const auto squareAndWrite = [&](auto& image, auto write) {
        std::remove_reference_t<decltype(image)> resampled;
        auto* out = &image;
        if (std::fabs(px - py) > 1e-4f) {
            const float smaller = std::min(px, py), larger = std::max(px, py);
            if (image.ResampleAxis(resampled, smaller / larger, 1, px > py ? 1 : 0, alignment))
                out = &resampled;
            px = py = smaller;
        }
        return write(*out);
    };
    if (!tif) {
        CImg<unsigned char, float> image(width, height, alignment);
        const CDib& dib = window->dib;
        const SIZE shown = dib.GetDimensions(false);
        // Display bits have their own table, built from the scheme limits as well as the mapping.
        // They are not smoothed here, so the smoothing arguments matter to TIFF and IIF alone.
        const std::vector<uint16_t> table = ViewBitsTable(mapping, iSchemeLow, iSchemeHigh);
        if (dib.GetBits() != nullptr)
            CopyPlane(image, dib.GetBits(), dib.GetBytesPerLine(), shown.cy, shown.cx, transpose,
                      &table);
        ok = squareAndWrite(image, [&](CImg<unsigned char, float>& out) {
            if (format == kFileBmp)
                return SaveBmp(name.c_str(), out.rows[0], out.width, out.height, px, py,
                               paletteEntries, paletteUsed,
                               const_cast<PrivateImageBlock*>(blockUsed), &error, 0, 0, 1,
                               paletteUsed == nullptr ? 1 : 0, 0);
            return WriteJpgPng(name.c_str(), 100, 1, out.rows[0], out.width, out.height, px, py,
                               &error, blockUsed, 0, out.stride != out.width ? 1 : 0);
        });
    } else {
        CImg<unsigned short, float> image(width, height, alignment);
        // The stride of an image is in bytes while CopyPlane steps in pixels, so for 16-bit data
        // it is halved: 1024 bytes are 512 pixels. Without 16-bit data the 8-bit values are copied
        // unscaled, and the table below adjusts them if the range changes.
        if (window->pImg16)
            CopyPlane(image, window->pImg16->rows[0], size_t(window->pImg16->stride) / 2,
                      window->pImg16->height, window->pImg16->width, transpose, nullptr);
        else if (window->pImg8)
            CopyPlane(image, window->pImg8->rows[0], size_t(window->pImg8->stride),
                      window->pImg8->height, window->pImg8->width, transpose, nullptr);
        // Smoothing runs on the copied source values, before the mapping. A negative type turns it
        // off.
        if (smoothType >= 0)
            for (int p = 0; p < smoothPasses; ++p) image.Smooth(smoothType, smoothSize);
        if (mapping.rangeChanged) {
            const std::vector<uint16_t> table = ViewDataTable(mapping);
            for (int j = 0; j < image.height; ++j)
                for (int i = 0; i < image.width; ++i) image.rows[j][i] = table[image.rows[j][i]];
        }
        ok = squareAndWrite(image, [&](CImg<unsigned short, float>& out) {
            return WriteTif(name.c_str(), out.rows[0], 2, out.width, out.height, px, py,
                            paletteEntries, pPalette.get(), blockUsed, nullptr, &error, nullptr, 0,
                            out.stride, 0, nullptr);
        });
    }
    if (!ok)
        message += FormatC("\nFailed writing %s. \nPossible reason: %s", name.c_str(),
                           FailureReason(error));
    return ok;
}
