// The save-VOI command: the box of the three views confirmed in CSaveVOIOptionDlg, brought into
// the rotated volume and handed to CTarvelDoc::SaveVoi3D once, or once per gate; the volume in
// memory made room for and put back afterwards.
#include <cmath>
#include <exception>

#include "core/MemManager.h"
#include "core/VolumeBuffer.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentView.h"
#include "export/CSaveVOIOptionDlg.h"
#include "export/engine/voi_save_plan.h"
#include "export/engine/voi_save_request.h"
#include "formats/dataset_stamps.h"
#include "formats/file_names.h"
#include "platform/available_memory.h"
#include "platform/c_locale.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"

namespace {

// Indexed by the file format, 0 to 3. SaveVOI turns any larger type into 0 before it looks here.
const char* const kExtensions[] = {"bmp", "tif", "jpg", "png"};

constexpr char kVoiTurnedOn[] =
    "Volume of interest for saving was not shown. It is now turned on (default to the central "
    "80%).\nYou can turn it on/off via view menu, or press CTRL SHIFT V.\n\nIf the VOI shown "
    "needs to be adjusted, press CANCEL, adjust the VOI and start again.\nContinue?";

// What the driver keeps while the volume in memory is out of the way.
struct ParkedVolume {
    // The data go to disk, but the shape must be kept apart: once pImg3D is released, geometry is
    // all RestoreVolume has to allocate a volume of the same size.
    MemManager disk;
    VolumeBuffer geometry;
    bool parked = false;
    bool movedIn = false;
};

void FillDialog(CSaveVOIOptionDlg& dlg, CTarvelDoc& doc, DocumentView& view, int orientation,
                const std::string& outputName) {
    dlg.fPixelSize = doc.fPixelSizeX;
    dlg.nImageWidth = doc.nImageWidth;
    dlg.nImageHeight = doc.nImageHeight;
    dlg.nVolWidth = doc.nVolWidth;
    dlg.nVolHeight = doc.nVolHeight;
    dlg.wVolSlices = uint16_t(doc.nVolSlicesTotal);
    // Bytes per pixel from the bit count: 24 bits give 3. Colour data shown as grey count as 1,
    // since one value per pixel is then left.
    int bytes = doc.imgHeader.biBitCount / 8;
    if (bytes >= 3 && doc.wRgbToGrayCur != 0) bytes = 1;
    dlg.bBytesPerPixel = uint8_t(bytes);
    ImageWindowModel* transaxial = view.ImageWindow(ImageWindowId::Transaxial);
    ImageWindowModel* coronal = view.ImageWindow(ImageWindowId::Coronal);
    // The box is built from the rectangles of two views, so both windows are needed. If one is
    // missing, the dialog keeps the VOI values it already had.
    if (transaxial != nullptr && coronal != nullptr) {
        SIZE ts{0, 0}, cs{0, 0};
        transaxial->GetImageSize(&ts);
        coronal->GetImageSize(&cs);
        const VoiDisplayBox box = VoiBoxFromRects(transaxial->roi.rcBound, ts.cy,
                                                  coronal->roi.rcBound, cs.cy, dlg.wVolSlices);
        dlg.iVoiOffsetX = box.offset[0];
        dlg.iVoiOffsetY = box.offset[1];
        dlg.iVoiOffsetZ = box.offset[2];
        dlg.nVoiWidth = box.size[0];
        dlg.nVoiHeight = box.size[1];
        dlg.wVoiSlices = uint16_t(box.size[2]);
    }
    dlg.bGated = doc.nBins > 1;
    dlg.bCurrentBinOnly = 0;
    dlg.wTotalSeq = uint16_t(doc.dsInfo.iTotalSeq);
    dlg.wFirstIndex = uint16_t(doc.dsInfo.iFirstSeq);
    dlg.bIndexStep = uint8_t(doc.dsInfo.iSeqStep);
    dlg.bResizeX = uint8_t(doc.iResizeX);
    dlg.bResizeY = uint8_t(doc.iResizeY);
    dlg.bResizeZ = uint8_t(doc.iResizeZ);
    dlg.bOutResizeX = dlg.bOutResizeY = dlg.bOutResizeZ = 1;
    dlg.bOrientation = uint8_t(orientation);
    dlg.strOutputName = outputName;
    // For 16-bit data a window narrower than 0 to 65535 counts as a change; for data of any depth,
    // so does a scheme range narrower than 0 to 255.
    const bool data16 = doc.imgHeader.biBitCount == 16;
    dlg.bIntensityChanged = (data16 && (doc.fWindowMin > 0 || doc.fWindowMax < 65535.0f)) ||
                            doc.iSchemeLow > 0 || doc.iSchemeHigh < 255;
    // The index digits plus the dot and a three-letter extension. "D:/a_0001.bmp" with 4 digits
    // loses 8 characters and leaves "D:/a_"; a path no longer than the cut gives an empty prefix.
    const size_t cut = size_t(doc.nIndexLength) + 4;
    dlg.strPrefixPath =
        doc.strFilePath.size() > cut ? doc.strFilePath.substr(0, doc.strFilePath.size() - cut)
                                     : std::string();
    dlg.bFileType = uint8_t(VoiProposedFileType(doc.GetFileTypeIndex(doc.strFilePath)));
    dlg.fMaxMemoryMB = float(UsableMemoryMB(double(AvailablePhysicalMemory()) / 1e6));
}

}  // namespace

// Returns the number of saves that succeeded: 0 or 1 for a plain volume, up to the number of gates
// for a gated one. The early returns all come before the volume is touched, so they need no
// restoring.
int CMainFrame::SaveVOI(int orientation, const std::string& outputName) {
    SettleAnimation();
    CTarvelDoc* doc = document_;
    if (doc == nullptr || !doc->bVolumeLoaded || doc->iViewMode == kView3DVoi) return 0;
    DocumentView* view = ActiveView();
    if (view == nullptr) return 0;

    CSaveVOIOptionDlg dlg(doc);
    // The VOI is switched on and the views updated before the question, and it stays on after
    // Cancel, so the user can adjust it and start again. FillDialog reads the rectangles of the
    // views and therefore comes later.
    if (doc->bShowVoi < 1) {
        doc->bShowVoi = 1;
        view->ApplyDisplayOptions();
        if (MessageBox(this, QString::fromUtf8(kVoiTurnedOn), QStringLiteral("Attention"),
                       MB_OKCANCEL) != IDOK)
            return 0;
        dlg.bVoiJustShown = 1;
    }
    FillDialog(dlg, *doc, *view, orientation, outputName);

    // The rotated source volume's extent in display pixels, and how far it reaches below 0.
    const int resize[3] = {std::max(1, doc->iResizeX), std::max(1, doc->iResizeY),
                           std::max(1, doc->iResizeZ)};
    vec3 extentSize, extentLow;
    doc->poseView.GetRotatedBoxExtent(
        extentSize, extentLow,
        vec3(float(doc->nImageWidth), float(doc->nImageHeight), float(doc->dsInfo.iTotalSeq)), 0);
    extentSize = vec3(extentSize.x / resize[0], extentSize.y / resize[1], extentSize.z / resize[2]);
    extentLow = vec3(extentLow.x / resize[0], extentLow.y / resize[1], extentLow.z / resize[2]);
    // Adding 0.5 before the cut to an integer rounds to the nearest pixel: a low end of -12.4
    // gives a margin of 12, one of -12.6 gives 13.
    dlg.wMarginX = uint16_t(std::fabs(extentLow.x) + 0.5f);
    dlg.wMarginY = uint16_t(std::fabs(extentLow.y) + 0.5f);
    dlg.wMarginZ = uint16_t(std::fabs(extentLow.z) + 0.5f);

    ParkedVolume parked;
    int saved = 0;
    int cancelled = 0;
    // A continue goes to the test of repeat, so repeat has to be set before it or the loop ends.
    // The dialog and the parked volume live outside the loop and carry over to the next round.
    for (bool repeat = true; repeat;) {
        repeat = false;
        if (RunModal(dlg) != IDOK) break;
        VoiDisplayBox box;
        box.offset[0] = dlg.iVoiOffsetX;
        box.offset[1] = dlg.iVoiOffsetY;
        box.offset[2] = dlg.iVoiOffsetZ;
        box.size[0] = dlg.nVoiWidth;
        box.size[1] = dlg.nVoiHeight;
        box.size[2] = dlg.wVoiSlices;
        const int limit[3] = {dlg.nVolWidth, dlg.nVolHeight, dlg.wVolSlices};
        const int margin[3] = {dlg.wMarginX, dlg.wMarginY, dlg.wMarginZ};
        // The box is fitted to the rotated volume and written back to the dialog, so a second
        // round opens with the fitted values, not the ones typed in.
        ClampVoiToExtent(box, limit, extentLow, extentSize, margin);
        dlg.iVoiOffsetX = box.offset[0];
        dlg.iVoiOffsetY = box.offset[1];
        dlg.iVoiOffsetZ = box.offset[2];
        dlg.nVoiWidth = box.size[0];
        dlg.nVoiHeight = box.size[1];
        dlg.wVoiSlices = uint16_t(box.size[2]);

        const uint8_t outResize[3] = {dlg.bOutResizeX, dlg.bOutResizeY, dlg.bOutResizeZ};
        const bool ramAllowed = VoiSaveFromMemoryAllowed(resize, outResize, dlg.bFileType);
        int fromRam = 0;
        bool lastShowing = false;
        std::string message;
        // Three cases. A volume in memory is used directly if the chosen resizing and file type
        // allow it; if they do not, it is moved out to disk; and if none is in memory, an ungated
        // one is loaded when that would help.
        if (doc->pImg3D) {
            if (ramAllowed) {
                fromRam = 1;
            } else if (!parked.parked) {
                parked.geometry.CopyGeometry(*doc->pImg3D);
                parked.geometry.alignment = doc->pImg3D->alignment;
                parked.geometry.samplesPerVoxel = doc->pImg3D->samplesPerVoxel;
                // The volume is released only after its copy on disk has succeeded. If the copy
                // fails it stays where it is, and the save goes on with fromRam at 0.
                if (doc->CopyMemoryToDisk(message, &parked.disk, doc->pImg3D.get(), nullptr,
                                          doc->strTempDir)) {
                    // Reslicing works on the volume, so it is stopped before the memory is
                    // released.
                    doc->StopReslicing();
                    doc->pImg3D.reset();
                    doc->bImg3DInRam = 0;
                    parked.parked = true;
                }
            }
        } else if (doc->nBins < 2 && ramAllowed) {
            // This can also run after a volume was parked in an earlier round, if the new choices
            // allow memory. Both flags are then set, and RestoreVolume lets the parked copy win.
            if (doc->MoveVolumeToMemory(message, 1)) {
                fromRam = 1;
                parked.movedIn = true;
            } else if (doc->bRgbVolume) {
                if (MessageBox(this,
                               QStringLiteral("Failed loading 3D data (RGB) into memory. \nTry "
                                              "with a smaller VOI?"),
                               QStringLiteral("Attention!"), MB_OKCANCEL) == IDOK) {
                    repeat = true;
                    continue;
                }
                // Declining still lets this save be tried once, but a failure then ends the loop
                // without the offer of another VOI.
                lastShowing = true;
            }
        }

        const VoiSaveRequest request =
            MakeVoiSaveRequest(box, resize, outResize, dlg.bOrientation);
        const VoiGreyRange grey =
            VoiSaveGreyRange(doc->imgHeader.biBitCount == 16, doc->fWindowMin, doc->fWindowMax,
                             doc->iSchemeLow, doc->iSchemeHigh, dlg.bRetainIntensity != 0);
        const int format = dlg.bFileType < 4 ? dlg.bFileType : 0;
        cancelled = 0;
        if (dlg.bOrientation > 2) {
            repeat = true;
            continue;
        }
        const uint8_t o = dlg.bOrientation;
        // Each gate is read from its own source files and saved separately, with the memory flag
        // at 0. The box, the resizing and the grey range are the same for all gates.
        if (dlg.bGated && !dlg.bCurrentBinOnly) {
            uint16_t stamp = 0, count = 0;
            StampKind kind = kStampNotAsked;
            const int8_t digits = int8_t(doc->nIndexLength);
            // Besides the sequence number this fills in the number of gates and the kind of stamp,
            // from which the source name of each gate is put together below.
            const int sequence =
                ParseSequenceNumber(doc->strFilePath, &stamp, &count, &kind, digits);
            const std::string sourceStem = GetAdjacentFileName(doc->strFilePath, false, digits);
            const std::string gateName = dlg.strOutputName +
                                           MakeDigitPattern(sequence, digits, false) + "." +
                                           kExtensions[format];
            std::string failures;
            for (int g = 0; g < count; ++g) {
                const std::string source = MakeSeriesFileName(
                    sourceStem, GetFileExt(doc->strFilePath), sequence, kind, uint16_t(g), count,
                    digits);
                // A chosen name without a gate stamp gets one, so that the gates do not
                // overwrite one another.
                std::string stamped = MakeStampName(gateName, g, digits);
                std::string stem = GetAdjacentFileName(stamped, false, digits);
                // When no stamped name can be made, the gate number, counted from 0, and the total
                // are appended: gate 3 of 8 ends in "~#0308~".
                if (stamped.empty())
                    stem = dlg.strOutputName + FormatC("~#%02d%02d~", g, int(count));
                if (doc->SaveVoi3D(source, stem, format, request.size, request.origin,
                                   request.resize, doc->poseView, o, 0, uint16_t(grey.low),
                                   uint16_t(grey.high), nullptr, nullptr, 100, 0, nullptr,
                                   nullptr, 1, nullptr, nullptr, &cancelled, 1))
                    ++saved;
                else
                    failures += FormatC("\nFailed to save VOI for gate %d", g + 1);
                // Cancel stops the remaining gates, but those already written stay counted in
                // saved. Other failures are only collected, so one bad gate does not hold up the
                // rest.
                if (cancelled) {
                    failures += "\nUser cancel. ";
                    break;
                }
            }
            if (!cancelled && failures.size() > 3)
                MessageBox(this, QString::fromStdString(failures), QStringLiteral("Attention!"),
                           MB_OK);
            // The gated save is not offered again, even if some gates failed.
            break;
        }
        if (doc->SaveVoi3D(doc->strFilePath, dlg.strOutputName, format, request.size,
                           request.origin, request.resize, doc->poseView, o, fromRam,
                           uint16_t(grey.low), uint16_t(grey.high), nullptr, nullptr, 100, 0,
                           nullptr, nullptr, 1, nullptr, nullptr, &cancelled, 1)) {
            ++saved;
            break;
        }
        // After a cancel there is no question about another VOI; after any other failure OK opens
        // the dialog again.
        if (cancelled || lastShowing) break;
        repeat = MessageBox(this, QStringLiteral("\nFailed saving VOI. Try another VOI?"),
                            QStringLiteral("Attention!"), MB_OKCANCEL) == IDOK;
    }
    // Every way out of the loop comes through here, so a volume that was parked or loaded for the
    // save is dealt with after success, failure and cancel alike.
    RestoreVolume(parked.parked ? &parked.disk : nullptr, parked.geometry, parked.movedIn);
    return saved;
}

// A parked volume is read back from disk, or the dataset is loaded anew if that fails; a volume
// loaded just for the save is dropped. With neither, only the window is redrawn.
void CMainFrame::RestoreVolume(MemManager* disk, const VolumeBuffer& geometry, bool movedIn) {
    CTarvelDoc* doc = document_;
    DocumentView* view = ActiveView();
    if (disk != nullptr) {
        bool restored = false;
        try {
            doc->StopReslicing();
            // What is in memory now goes first, so that the old and the new volume need not fit
            // side by side.
            doc->pImg3D.reset();
            auto volume = std::make_unique<VolumeBuffer>();
            // A block beyond what the process may take counts as a failed allocation.
            const uint64_t bytes = uint64_t(std::max(0, geometry.slices)) *
                                   uint64_t(std::max(0, geometry.height)) *
                                   uint64_t(std::max(0, geometry.width) + 8) *
                                   std::max<uint64_t>(1, geometry.samplesPerVoxel);
            // The size is worked out in 64 bits with 8 extra per row: 100 slices of 512 by 512
            // with one sample give 100 * 512 * 520 = 26,624,000 bytes. Without an availableMemory
            // function there is no limit.
            const bool allowed = !doc->availableMemory || bytes <= doc->availableMemory();
            if (allowed && geometry.slices > 0 && volume->AllocateLike8(geometry)) {
                doc->pImg3D = std::move(volume);
                std::string message;
                restored = doc->CopyDiskToMemory(message, disk, doc->pImg3D.get(), nullptr,
                                                 geometry.samplesPerVoxel, 0, 65535) != 0;
                // A volume that was only partly read back must not be shown, so it is dropped and
                // the reload below takes over.
                if (!restored) doc->pImg3D.reset();
            }
            // The flag is set only once the data are back, because other commands take it,
            // together with the pointer, as the sign of a usable volume.
            if (restored) doc->bImg3DInRam = 1;
        } catch (const std::exception&) {
            // An exception, such as a failed allocation, ends in the same reload as an ordinary
            // failure.
            restored = false;
        }
        // The volume was taken away for the save, so the reload may not wait for the command
        // to be enabled: the dataset is loaded again whatever kind it is.
        if (!restored) {
            std::string report;
            LoadFor3DViewing(report, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                             doc->nIndexLength);
        }
    } else if (movedIn) {
        doc->StopReslicing();
        doc->pImg3D.reset();
        doc->bImg3DInRam = 0;
        const bool inRam = doc->pImg3D && doc->pImg3D->rows != nullptr &&
                           doc->pImg3D->slices > 0 && doc->bImg3DInRam;
        std::string text = FormatC("3D(%s)", inRam ? "RAM" : "disk");
        // A resized volume gets its factors added: 2, 2, 1 with iDownsampleMode set appends ":3D
        // resize(2,2,1)". With all factors at 1 nothing is added.
        if (doc->iResizeX > 1 || doc->iResizeY > 1 || doc->iResizeZ > 1)
            text += FormatC(doc->iDownsampleMode ? ":3D resize(%d,%d,%d)" : ":2D resize(%d,%d,%d)",
                            doc->iResizeX, doc->iResizeY, doc->iResizeZ);
        SetPaneText(1, text, true);
        if (doc->memMgr.bytesPerPixel == 2 && view != nullptr) {
            for (ImageWindowId id :
                 {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal})
                if (ImageWindowModel* window = view->ImageWindow(id)) window->CreateDisplayImage(2);
            doc->iUpdateMask = 7;
            doc->bStopWorkers.exchange(1);
            // The position passed is the current one, so the views are renewed without moving.
            doc->NavigateTo(doc->iCurX, doc->iCurY, doc->iCurZ, 0, 255, 0);
        }
    }
    update();
    // Unlike update, which only queues a redraw, repaint draws at once, so the window is current
    // before the command returns.
    repaint();
}
