/*
 * Saves the open volume, or the VOI being viewed, as a numbered series of slices along one of
 * three axes. The method fills a job from document state: where the voxels come from, pixel sizes,
 * grey mapping, palette, numbering. It then writes the log, and after that passes the job to
 * WriteOrthogonalSeries, which produces the images. The palette and the value block live on this
 * method's stack and the job merely points at them, so the job must not outlive the call. An SPR
 * file is made at the end if the first image is found on disk.
 */
#include <cmath>
#include <cstring>
#include <memory>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/ProgressWindowRelay.h"
#include "document/engine/file_type_index.h"
#include "export/engine/hu_range_block.h"
#include "export/engine/orthogonal_series.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/UserDialogs.h"

namespace {

const char* const kProgressNames[] = {"transaxial(X-Y)", "coronal(X-Z)", "sagittal(Z-Y)"};

// The extension table below is indexed by the format number, so a format admitted here needs an
// entry there or a case of its own, as kFileIif has.
bool WritableFormat(int format) {
    return format == kFileBmp || format == kFileTif || format == kFileJpg || format == kFilePng ||
           format == kFileIif;
}

}  // namespace

int CTarvelDoc::SaveOrthogonalImages(int orientation, const char* fileStem, int format,
                                     int /*unused*/, int smoothFilter, int smoothSize,
                                     int smoothPasses, uint8_t noPalette) {
    if (fileStem == nullptr || strFilePath.size() < 3 || bRgbVolume || !WritableFormat(format) ||
        orientation < 0 || orientation > 2)
        return 0;
    const bool voiViewing = iViewMode == kView3DVoi;
    OrthogonalSeriesJob job;
    MemManager& pages = voiViewing ? memMgr2 : memMgr;
    OrthogonalVolume& volume = job.volume;
    // The volume held in memory is used when the page store is empty; otherwise the pages supply
    // size and depth. A pImg3D without rows sets no sizes here, which leaves the size check below
    // to decide.
    if (pImg3D && pages.pageCount == 0) {
        volume.memory = pImg3D.get();
        if (pImg3D->rows != nullptr) {
            volume.width = pImg3D->width;
            volume.height = pImg3D->height;
            volume.slices = pImg3D->slices;
        }
    } else {
        volume.pages = &pages;
        volume.width = pages.width;
        volume.height = pages.height;
        volume.slices = std::min(voiViewing ? nVoiSlices : nVolSlices, pages.pageCount);
        volume.bytes = static_cast<int>(pages.bytesPerPixel);
    }
    if (volume.width < 1 || volume.height < 1 || volume.slices < 1) return 0;

    // Outside VOI viewing a voxel covers several source voxels, so its size is multiplied by the
    // resize factors: 0.01 with a factor of 2 gives 0.02. In VOI viewing the factor is 1.
    const float voxel[3] = {fPixelSizeX * static_cast<float>(voiViewing ? 1 : iResizeX),
                            fPixelSizeY * static_cast<float>(voiViewing ? 1 : iResizeY),
                            fPixelSizeZ * static_cast<float>(voiViewing ? 1 : iResizeZ)};
    // For coronal images, row 1, the picture spans X and Z and the series advances along Y; for
    // sagittal ones, row 2, it spans Y and Z and advances along X.
    static const int kAxes[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};  // x, y, slicing
    job.orientation = orientation;
    job.format = format;
    job.pixelX = voxel[kAxes[orientation][0]];
    job.pixelY = voxel[kAxes[orientation][1]];
    job.step = OrthogonalIndexStep(job.pixelX, job.pixelY, voxel[kAxes[orientation][2]]);
    if (job.step < 1) return 0;
    const int outBytes = format == kFileTif || format == kFileIif ? 2 : 1;
    job.mapping = PlanOrthogonalMapping(volume.bytes, outBytes, fWindowMin, fWindowMax, iSchemeLow,
                                        iSchemeHigh, iColorScheme, iGammaPercent);
    job.turn = orientation == 0 ? TransaxialTurn(poseView) : 0.0f;
    // Turns too small to matter become exactly 0, so that the job and the log history both show no
    // turn.
    if (std::fabs(job.turn) <= 0.001f) job.turn = 0;
    job.smoothFilter = smoothFilter;
    job.smoothSize = smoothSize;
    job.smoothPasses = smoothPasses;

    RGBQUAD palette[256];
    job.palette = pPalette.get();
    job.paletteEntries = nPaletteEntries;
    // The colour scale replaces the document's palette just for BMP, and just when a frame exists,
    // the caller allows it and ColourScalePalette succeeds.
    if (frame_ != nullptr && format == kFileBmp && !noPalette &&
        ColourScalePalette(palette, job.mapping.gamma)) {
        job.palette = palette;
        job.paletteEntries = 256;
    }
    PrivateImageBlock block{};
    const UnitInputs units = UnitContext();
    if (HounsfieldApplies(units) && !job.mapping.gamma) {
        const bool deep = units.sourceBits == 16 || units.sourceBits == 32;
        // Full scale is 65535 for 16 or 32-bit sources, except when the 3D volume is in memory;
        // then, as for other depths, it is 255.
        const float g = deep && !units.volumeInMemory3D ? 65535.0f : 255.0f;
        block = HuRangeBlock(job.mapping.low, job.mapping.high, recInfo.huSlope,
                             recInfo.huIntercept, fWindowMin, fWindowMax, g);
        job.block = &block;
    }

    OrthogonalHistory history;
    history.orientation = orientation;
    history.voiViewing = voiViewing;
    history.voiWidth = nVoiWidth;
    history.voiHeight = nVoiHeight;
    history.voiSlices = nVoiSlicesTotal;
    history.resize[0] = iResizeX;
    history.resize[1] = iResizeY;
    history.resize[2] = iResizeZ;
    history.meanIn3D = iDownsampleMode != 0;
    history.smoothFilter = smoothFilter;
    history.smoothSize = smoothSize;
    history.turn = job.turn;
    LogConversionValues conversion;
    // A mapping from 0 to 65535 narrows nothing, so no new conversion range is worked out for the
    // log in that case.
    if (job.mapping.needed && !job.mapping.gamma &&
        (job.mapping.low > 0 || job.mapping.high < 65535))
        conversion = GetLogConversionValues(job.mapping.low, job.mapping.high, outBytes);
    std::string report;
    SaveLogCS(fileStem, OrthogonalHistoryText(history).c_str(), report,
              conversion.hasRange ? &conversion.convMin : nullptr,
              conversion.hasRange ? &conversion.convMax : nullptr,
              conversion.hasHounsfield ? &conversion.huSlope : nullptr,
              conversion.hasHounsfield ? &conversion.huIntercept : nullptr);
    // The log is written before the images, so answering Cancel here ends the call with no image
    // saved.
    if (!report.empty() &&
        MessageBox(nullptr,
                   QString::fromStdString("Failed to save a log file or it may be saved "
                                          "incomplete: \n" +
                                          report + "\nContinue?"),
                   QStringLiteral("Warning!"), MB_OKCANCEL) != IDOK)
        return 0;

    job.stem = fileStem;
    job.digits = nIndexLength;
    // Numbers count binned slices outside VOI viewing, by integer division: a first number of 10
    // with a Z factor of 4 gives 2. The lower limit of 1 prevents division by zero.
    job.firstNumber = voiViewing ? iSeqFirst + voiOrigin[2] : iSeqFirst / std::max(iResizeZ, 1);
    job.firstPosition = voiViewing ? (orientation == 1 ? voiOrigin[1] : voiOrigin[0]) : 0;
    job.fullHeight = voiViewing ? nImageHeight : nVolHeight;
    job.progressName = kProgressNames[orientation];

    std::unique_ptr<CSimProgDlg> window;
    std::unique_ptr<ProgressWindowRelay> relay;
    // Short series run without a window, and the relay passed to the writer is then null.
    if (OrthogonalImageCount(job) >= 6) {
        window = std::make_unique<CSimProgDlg>();
        window->Create(CSimProgDlg::IDD, OwnerWindow());
        if (frame_ != nullptr) window->AttachTaskbar(frame_->Taskbar(), true);
        window->PlaceWindow(0);
        window->show();
        relay = std::make_unique<ProgressWindowRelay>(*window);
        relay->SetText(FormatC("Saving %s images ..... %d%% done", job.progressName, 0));
        relay->SetPos(0);
    }
    OrthogonalSeriesResult result;
    std::string message;
    const int saved = WriteOrthogonalSeries(job, relay.get(), result, message);
    window.reset();

    // Transaxial files are numbered by sequence, the other two orientations by position along
    // their slicing axis; the name rebuilt below has to follow the same rule to find the first
    // file.
    const int firstNumber = orientation == 0 ? job.firstNumber : job.firstPosition;
    static const char* const kExtensions[] = {"bmp", "tif", "jpg", "png"};
    const std::string spr =
        MakeSeriesFileName(fileStem, format == kFileIif ? "iif" : kExtensions[format], firstNumber,
                           kNoStamp, 0, 0, static_cast<int8_t>(nIndexLength));
    if (FileExists(spr)) CreateSprFile(spr, nullptr, nIndexLength);
    return saved;
}
