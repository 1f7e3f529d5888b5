/*
 * Empties the document, opens another dataset and steps the slice or bin animation. Opening
 * follows a fixed order: the checks come first, then DeleteContents halts the workers,
 * ClearDocument frees the buffers and resets the members, and the frame loads the new files. The
 * flag bStopWorkers is shared with the background work, which must have stopped before the memory
 * it uses goes away.
 */
#include <algorithm>
#include <chrono>
#include <iterator>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "document/engine/voi_list_ops.h"
#include "formats/file_names.h"
#include "platform/qt/ScreenSize.h"

namespace {

// Whether the file opens for reading, as the framework's own open step needs.
bool OpensForReading(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from being inherited by a program started at the same moment.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
}

}  // namespace

// releaseVolume frees the image memory, resetView clears the windows, and keepVois keeps the
// dataset's records and volumes of interest, for loading the same data with other resize factors.
// The loading state itself is reset in all cases.
void CTarvelDoc::ClearDocument(int releaseVolume, int resetView, int keepVois) {
    // The workers read or write the volume and the plane buffers freed below.
    StopLoader();
    StopReslicing();
    if (releaseVolume) StopLoader();
    // Frame and view may both be missing; the document's own members are cleared all the same.
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    TerminateLinkSession(0);
    nIndexLength = 4;
    bShowVoi = 0;
    if (resetView && view != nullptr) view->ClearWindows(1);
    if (releaseVolume) {
        fScrollCentreX = fScrollCentreY = 0.5f;
        memMgr2.Close();
        memMgr.Close();
        pMemMgrBins.reset();
        pMemMgrBins2.reset();
        pImg3D.reset();
        bImg3DInRam = 0;
        if (view != nullptr)
            for (ImageWindowId id : {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                     ImageWindowId::Sagittal, ImageWindowId::TwoD})
                if (ImageWindowModel* window = view->ImageWindow(id)) window->Reset(false, false);
    }
    FreePlaneBuffers(1, 1, 1);
    if (!keepVois) {
        // The annotation goes first, as its settings can point at the acquisition and
        // reconstruction records reset below.
        PrepareAnnotation(1, 0);
        if (view != nullptr) view->RedrawWindow(ImageWindowId::Annotation);
        ResetOverlay();
        poseView.Reset();
        fRotAngle2D = 0;
        if (frame_ != nullptr) {
            frame_->SetShiftValues(0, 0);
            if (NavigationPanel* panel = frame_->Navigation()) panel->ResetImageWindow();
        }
        acqInfo = AcqInfo{};
        recInfo = RecInfo{};
        dsInfo = DatasetInfo{};
        // A fresh DatasetInfo gets a step of 1, so that code stepping through a series moves on.
        dsInfo.iSeqStep = 1;
        pInterfileHeader.reset();
        pRawStackHeader.reset();
        fWindowMin = fWindowMax = 0;
        fRawMin = fRawMax = 0;
        iImageUnit = 0;
        strFilePath.clear();
        nBins = nImageBins = 1;
        iStampCode = 0;
        nIndexLength = 4;
        std::fill(std::begin(binPartNumber), std::end(binPartNumber), uint16_t{0});
        distPoints.clear();
        ReleaseVoiList(voiList);
    } else if (voiList.nVoi > 0 && voiList.pVoi != nullptr &&
               (voiList.iDownX != iResizeX || voiList.iDownY != iResizeY ||
                voiList.iDownZ != iResizeZ)) {
        // The same dataset with other factors: the records are converted by the factors.
        const VoiList old = voiList;
        // The copy above shares the array with voiList. Clearing the pointer here leaves old as
        // the sole owner, which is what allows the delete below while voiList receives an array of
        // its own.
        voiList.pVoi = nullptr;
        voiList.iDownX = iResizeX;
        voiList.iDownY = iResizeY;
        voiList.iDownZ = iResizeZ;
        // The current size is the full size divided by the new factor: 1000 with factor 2 gives
        // 500. A factor of 0 counts as 1, and no side drops below 1.
        voiList.nCurWidth = std::max(1, old.nGlobalWidth / std::max(1, iResizeX));
        voiList.nCurHeight = std::max(1, old.nGlobalHeight / std::max(1, iResizeY));
        voiList.nCurSlices = std::max(1, old.nGlobalSlices / std::max(1, iResizeZ));
        // If not all records could be converted the whole list is dropped, so that no partial list
        // remains.
        if (CopyVoiList(old, voiList) != old.nVoi) ReleaseVoiList(voiList);
        delete[] old.pVoi;
    }
    // Showing was switched off at the start and comes back if volumes of interest survived.
    if (keepVois && voiList.nVoi > 0) bShowVoi = 1;

    const SIZE screen = PrimaryScreenSize();
    // Four fifths of the screen width and three fifths of its height: 1920 by 1080 gives 1536 by
    // 648.
    szLayout = SIZE{static_cast<int32_t>(screen.cx * 0.8), static_cast<int32_t>(screen.cy * 0.6)};
    bVolumeLoaded = 0;
    iViewMode = kViewNothing;
    iCurImage = 0;
    iCurZ = iCurX = iCurY = 0;
    // A keepVois of 1 also keeps the current bin; other nonzero values keep the list but return to
    // bin 0.
    if (keepVois != 1) iCurBin = 0;
    iSeqFirst = iSeqStep = nSeqImages = 0;
    bOrthoViews = 0;
    fPixelSizeX = fPixelSizeY = fPixelSizeZ = -1;
    fImagePixelSizeX = fImagePixelSizeY = 1.0f;
    nVolSlices = 0;
    pVolumeHistogram.reset();
    pImageHistogram.reset();
    nPaletteEntries = 0;
    imageBlock = PrivateImageBlock{};
    tiffTags = TifShiftRecord{};
    wTiffTagFlag = 0;
    FreeGatingRoiTrack();
    bGatingActive = 0;
    bGatingShowRotationStep = bGatingLockRange = bGatingShowGateStatistics = 1;

    // The rest concerns the frame's panels and bars alone.
    if (frame_ == nullptr) return;
    if (SliceView3D* slices = frame_->SliceView()) slices->ResetScene(1);
    for (ControlBar bar :
         {ControlBar::Navigation3D, ControlBar::MultipleVoi, ControlBar::ImageBasedSorting})
        if (frame_->IsBarVisible(bar)) frame_->ShowControlBar(bar, false);
    if (GatingPanel* gating = frame_->Gating()) gating->ResetCurves(true, false, true);
}

// Raises the stop flag and gives the workers time to notice it: 50 ms, then up to six rounds of
// 100 ms while one is busy, so 650 ms of sleep at most. Then the reslicer is stopped.
void CTarvelDoc::DeleteContents() {
    bStopWorkers.exchange(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 6 && bWorkerBusy.load() != 0; ++i) {
        bStopWorkers.exchange(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The worker may still be cutting; what follows may free what it reads.
    bStopWorkers.exchange(1);
    reslicer_.Stop();
}

// Returns 0 when the open is refused. Busy work and an unreadable file are ruled out before
// anything is discarded, so the present dataset survives such a refusal.
int CTarvelDoc::OnOpenDocument(const std::string& path) {
    if (frame_ == nullptr || bBusy.load() != 0 || bWorkerBusy.load() != 0 || !OpensForReading(path))
        return 0;
    DeleteContents();
    // A nonzero result gives up the open while the present dataset has not yet been cleared.
    if (TerminateLinkSession(1)) return 0;
    frame_->Clear2DRegistration(1);
    frame_->Clear3DRegistration(1);
    if (!frame_->IsBarVisible(ControlBar::ImageControl))
        frame_->ShowControlBar(ControlBar::ImageControl, true);
    ClearDocument(1, 1, 0);
    uint8_t digits = 4;
    // The number of index digits is taken from the file name, starting from 4; more than 8 is not
    // accepted and falls back to 4.
    GetDatasetPrefix(path, 4, &digits);
    if (digits > 8) digits = 4;
    frame_->OpenDataset(path, digits);
    AddOpenedToRecentFiles();
    return 1;
}

// Axis 1 moves y, 2 moves x, 3 moves the bin and any other value moves z. iUpdateMask collects the
// planes to redraw, one bit per axis; a new bin changes all three planes, hence 7.
void CTarvelDoc::AnimationStep(int axis, int step, int passOn, int reset) {
    if (!bVolumeLoaded || bWorkerBusy.load() != 0 || bBusy.load() != 0) return;
    int32_t index = iCurZ, bound = nVolSlices;
    // 255 is what NavigateTo gets when the bin is not the thing being moved.
    uint8_t bin = 255;
    if (axis == 1) {
        index = iCurY;
        bound = nVolHeight;
        iUpdateMask |= 2;
    } else if (axis == 2) {
        index = iCurX;
        bound = nVolWidth;
        iUpdateMask |= 4;
    } else if (axis == 3) {
        if (nBins < 2) return;
        index = iCurBin;
        bound = nBins;
        iUpdateMask = 7;
    } else {
        iUpdateMask |= 1;
    }
    bStopWorkers.exchange(1);
    int32_t next = 0;
    if (!reset) {
        // Despite its name this holds a direction: 1 or -1 swings back and forth, 0 wraps around.
        // With 100 slices and step 5, index 95 going up turns and gives 90, and index 3 going down
        // turns and gives 8. When wrapping, 98 gives 3.
        int32_t direction = bAnimationCyclic;
        if (direction > 0 && index + step >= bound)
            direction = -1;
        else if (direction < 0 && index - step < 0)
            direction = 1;
        bAnimationCyclic = direction;
        next = direction != 0 ? index + direction * step : (bound > 0 ? (index + step) % bound : 0);
    }
    if (axis == 3) bin = static_cast<uint8_t>(next);
    NavigateTo(axis == 2 ? next : iCurX, axis == 1 ? next : iCurY,
               axis == 1 || axis == 2 || axis == 3 ? iCurZ : next, passOn, bin, 0);
}

int CTarvelDoc::CopyVoiList(const VoiList& source, VoiList& target) {
    // The leading colons pick the free function; without them the member would call itself.
    return ::CopyVoiList(source, target);
}
