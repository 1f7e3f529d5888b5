/*
 * Switches between the downsampled 3D view and a VOI read at the source's full resolution around
 * the current position. OnVoiViewingMode flips the mode; on the way in, EnterVoiViewing fixes the
 * origin, reads the bins and moves the navigation to the same spot. Mode and origin must be set
 * before reading, because LoadBin checks the one and reads from the other. If no slice arrives,
 * the 3D mode is restored and the VOI buffers are closed. On the way out, the position is
 * converted back to the downsampled grid.
 */
#include <cmath>
#include <cstdio>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "document/BusyMark.h"
#include "document/engine/voi_origin.h"
#include "platform/qt/UserDialogs.h"

namespace {

// A pose turned only about z keeps its third axis on z.
bool NoOutOfPlaneRotation(const RegPose& pose) { return std::fabs(pose.axis2.z - 1) <= 1e-6f; }

}  // namespace

// One axis reduced is enough: factors 1, 1 and 2 give 2. Without any reduction the VOI would show
// nothing finer than the volume.
bool CTarvelDoc::VolumeDownsampled() const {
    return bVolumeLoaded && iResizeX * iResizeY * iResizeZ > 1;
}

void CTarvelDoc::OnUpdateVoiViewingMode(CommandState& state) const {
    const bool inMemory = bImg3DInRam && pImg3D && pImg3D->slices > 0;
    const bool linked = bLinkActive && linkState.sessionCode > 100;
    state.enabled = VolumeDownsampled() && !bBusy && !bWorkerBusy &&
                    NoOutOfPlaneRotation(poseView) && !inMemory && !linked;
    // A disabled entry is shown unchecked, even in VOI mode.
    state.checked = state.enabled && iViewMode == kView3DVoi;
}

void CTarvelDoc::CloseVoiBuffers() {
    bool closed = memMgr2.Close() != 0;
    // Bin 0 lives in memMgr2 and bin b in pMemMgrBins2[b - 1]. Close stands left of the && so that
    // a failure does not keep the remaining bins from being closed; one beep covers them all.
    if (nBins >= 2 && pMemMgrBins2)
        for (int b = 0; b + 1 < nBins; ++b) closed = pMemMgrBins2[b].Close() != 0 && closed;
    if (!closed) Beep();
}

// Uses frame_ without a test, so callers must have a frame. For single-bin data the bin is passed
// as -1.
void CTarvelDoc::MoveNavigationTo(int x, int y, int z) {
    if (NavigationPanel* navigation = frame_->Navigation())
        navigation->SetPosition(1, x, y, z, nImageBins > 1 ? iCurBin : -1, 1);
}

void CTarvelDoc::OnVoiViewingMode() {
    DocumentView* view = frame_ ? frame_->ActiveView() : nullptr;
    if (!VolumeDownsampled() || !view || !NoOutOfPlaneRotation(poseView)) return;
    bShowVoi = 0;
    for (ImageWindowId id :
         {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal})
        if (ImageWindowModel* window = view->ImageWindow(id))
            window->roi.SetState(0, 0, nullptr, nullptr);
    view->ClearWindows(1);
    if (iViewMode != kView3D && iViewMode != kView3DVoi) return;
    if (TerminateLinkSession(1) != 0) return;
    // Changed before EnterVoiViewing is called, since LoadBin returns 0 in any other mode.
    iViewMode = iViewMode == kView3D ? kView3DVoi : kView3D;
    iUpdateMask = 7;
    bStopWorkers = 1;
    char text[96];
    if (iViewMode == kView3DVoi) {
        EnterVoiViewing(*view);
        return;
    }
    CloseVoiBuffers();
    view->RefreshAll();
    // From VOI pixels to volume voxels: position 30 with origin 200 and a resize of 2 gives 115.
    MoveNavigationTo((iCurX + voiOrigin[0]) / iResizeX, (iCurY + voiOrigin[1]) / iResizeY,
                     (iCurZ + voiOrigin[2]) / iResizeZ);
    std::snprintf(text, sizeof text, "3D(%s)", bImg3DInRam && pImg3D ? "RAM" : "disk");
    std::string status = text;
    if (iResizeY > 1) {
        std::snprintf(text, sizeof text, iDownsampleMode ? ":3D resize(%d)" : ":2D resize(%d)",
                      iResizeY);
        status += text;
    }
    frame_->SetPaneText(1, status, true);
    view->Invalidate(true);
}

// Leaves in nVoiSlices the number of slices that can be shown. An exception ends the reading
// quietly: during bin 0 the count is still 0, later it is the full count of the bins before.
void CTarvelDoc::ReadVoiBins() {
    // The loader pumps its progress window's events: input and drops wait meanwhile.
    BusyMark busy(*this);
    nVoiSlices = 0;
    try {
        for (int b = 0; b < nBins; ++b) {
            nVoiSlices = LoadBin(b);
            if (nVoiSlices < nVoiSlicesTotal) {
                // Bin 0 is complete by now, so the VOI stays usable with its full depth though a
                // later bin fell short. A short bin 0 keeps its own count.
                if (b > 0) nVoiSlices = nVoiSlicesTotal;
                break;
            }
        }
    } catch (...) {}
}

void CTarvelDoc::EnterVoiViewing(DocumentView& view) {
    // Back to source coordinates: voxel 115 at a resize of 2 is source position 230.
    const int cx = iCurX * iResizeX, cy = iCurY * iResizeY, cz = iCurZ * iResizeZ;
    // The source's row width counts samples; the VOI's width counts pixels.
    const int samples = bRgbVolume ? 3 : 1;
    voiOrigin[0] = VoiOriginAlong(cx, nVoiWidth, nImageWidth / samples);
    voiOrigin[1] = VoiOriginAlong(cy, nVoiHeight, nImageHeight);
    voiOrigin[2] = VoiOriginAlong(cz, nVoiSlicesTotal, nSeqImages);
    ReadVoiBins();
    if (nVoiSlices > 0) {
        view.RefreshAll();
        // With an in-plane rotation the cursor goes to the middle of the VOI in x and y; just z is
        // carried over from the old position.
        if (fRotAngle2D > 0.001f)
            MoveNavigationTo(nVoiWidth / 2, nVoiHeight / 2, cz - voiOrigin[2]);
        else
            MoveNavigationTo(cx - voiOrigin[0], cy - voiOrigin[1], cz - voiOrigin[2]);
        char text[96];
        std::snprintf(text, sizeof text, "VOI at (%d, %d,%d)", voiOrigin[0], voiOrigin[1],
                      voiOrigin[2]);
        frame_->SetPaneText(1, text, true);
    } else {
        // Nothing was read, so the mode set by the caller is taken back.
        iViewMode = kView3D;
        CloseVoiBuffers();
    }
    view.Invalidate(true);
}
