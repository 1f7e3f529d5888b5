/*
 * Moves the slice views to a new voxel position and bin and refreshes what depends on them.
 * NavigateTo settles the target, records it for linked viewers, has the changed planes computed,
 * and commits iCurX, iCurY, iCurZ and iCurBin only on success. iUpdateMask holds the planes still
 * owed (1 transaxial, 2 coronal, 4 sagittal), so code that invalidates the images sets it before
 * navigating, as ShowVolumeAsEightBit does. bWorkerBusy keeps a second navigation out while one is
 * running. DistanceText and ShowPositionInSliceView read the committed position and so belong
 * after the commit.
 */
#include <cmath>
#include <cstring>
#include <exception>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "formats/dataset_stamps.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"

namespace {

// Looks at the w component alone: a pose counts as unrotated while w is within 1e-7 of 1.
bool IsRotated(const RegPose& pose) { return std::fabs(double{pose.rotation.w} - 1.0) > 1e-7; }

// Whether `value` lies strictly between the two edges.
bool StrictlyBetween(int value, int a, int b) { return value > a && value < b; }

}  // namespace

// Returns nonzero when new planes were computed, and 0 when the call was refused, had nothing to
// do, failed or was overtaken by a reload. A negative coordinate keeps the current one, and a bin
// at or above nBins keeps the current bin. Coordinates are not checked against an upper limit
// here, so callers pass positions inside the volume.
int CTarvelDoc::NavigateTo(int x, int y, int z, int redraw, uint8_t bin, int broadcast) {
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    // A running loader fills the volume this would cut from.
    if (bWorkerBusy.load() != 0 || loader_.Running() || !bVolumeLoaded) return 0;
    if (x < 0) x = iCurX;
    if (y < 0) y = iCurY;
    if (z < 0) z = iCurZ;

    bool binChange = false;
    if (nBins < 2) {
        bin = 0;
    } else if (bin >= nBins || bin == iCurBin) {
        bin = static_cast<uint8_t>(iCurBin);
    } else {
        binChange = true;
        if (bImg3DInRam && pImg3D && pImg3D->slices > 0) {
            // The new bin comes into memory; the current bin is the new one for that call only.
            const int32_t current = iCurBin;
            iCurBin = bin;
            std::string message;
            int moved = 0;
            try {
                moved = MoveVolumeToMemory(message, 1);
            } catch (...) {
                iCurBin = current;
                throw;
            }
            // The old bin goes back until the planes exist: the comparison for shadowChange needs
            // it, and a failed computation must leave the document on the bin it still shows.
            iCurBin = current;
            // This has to come before IsRotated is evaluated below, so that the rest of the call
            // works with the reset pose.
            if (!moved) poseView.Reset();
        }
        // A new bin changes the content of all three planes even where the position stays the
        // same. The full mask also carries the call past the early return below.
        iUpdateMask = 7;
        bStopWorkers.exchange(1);
    }
    const bool rotated = IsRotated(poseView);
    // Under a rotated pose a step along one axis can alter every plane, so all three are
    // recomputed whatever coordinate moved.
    if (rotated) {
        iUpdateMask |= 7;
        bStopWorkers.exchange(1);
    } else if (iUpdateMask == 0 && x == iCurX && y == iCurY && z == iCurZ) {
        return 0;
    }

    // The link state is filled before the computation, so linked viewers get the requested
    // position even if the planes fail here. With broadcast 0 the state is still updated and just
    // not sent.
    if (bLinkActive && linkState.sessionCode > 100 && linkState.sourceWidth > 1) {
        linkState.x = static_cast<uint16_t>(x);
        linkState.y = static_cast<uint16_t>(y);
        linkState.z = static_cast<uint16_t>(z);
        linkState.bin = bin < nBins ? bin : 0;
        std::memset(linkState.axis0, 0, 36);
        if (rotated) {
            const vec3 a0 = poseView.axis0, a1 = poseView.axis1;
            const float first[3] = {a0.x, a0.y, a0.z}, second[3] = {a1.x, a1.y, a1.z};
            std::memcpy(linkState.axis0, first, sizeof(first));
            linkState.axesPresent = 1.0f;
            std::memcpy(linkState.axis1, second, sizeof(second));
        }
        if (broadcast && frame_ != nullptr) frame_->BroadcastLinkState();
    }

    bWorkerBusy.exchange(1);
    ShowBusyState(1, 1, 0, 1, 1);
    // Taken before the computation so that a clear or reload during it shows up as a different
    // number afterwards.
    const uint64_t epoch = volumeEpoch_;

    // The coronal and sagittal planes are computed only for windows that exist and already hold an
    // image.
    auto holdsImage = [view](ImageWindowId id) {
        ImageWindowModel* window = view != nullptr ? view->ImageWindow(id) : nullptr;
        SIZE size{0, 0};
        return window != nullptr && window->GetImageSize(&size) != 0;
    };
    // Each plane depends on the coordinate perpendicular to it. With an empty mask, a move from x
    // = 10 to x = 12 at the same y and z leaves xy and xz at 0 and asks for the sagittal plane
    // alone.
    const int xy = (iUpdateMask & 1) || z != iCurZ;
    const int xz =
        bShowCoronal && holdsImage(ImageWindowId::Coronal) && ((iUpdateMask & 2) || y != iCurY);
    const int zy =
        bShowSagittal && holdsImage(ImageWindowId::Sagittal) && ((iUpdateMask & 4) || x != iCurX);
    int produced = 0;
    // A standard exception counts as a failed computation, so control still reaches the lines that
    // release bWorkerBusy and end the busy display.
    try {
        produced = ComputeRotatedViews(x, y, z, xy, xz, zy, bin);
    } catch (const std::exception&) {
        produced = 0;
    }
    if (epoch != volumeEpoch_) {
        // Cleared or reloaded during the wait: nothing of this navigation applies any more.
        bWorkerBusy.exchange(0);
        ShowBusyState(0, 1, 0, 1, 1);
        return 0;
    }
    if (produced) {
        // Must be worked out before iCurBin is overwritten below, since afterwards the two bins
        // would compare equal.
        const bool shadowChange =
            bShowShadowImage && nImageBins > 1 && bin != iCurBin && bin < nImageBins;
        iCurY = y;
        iCurX = x;
        iCurZ = z;
        iCurBin = bin < nBins ? bin : 0;
        ImageWindowModel* transaxial =
            view != nullptr ? view->ImageWindow(ImageWindowId::Transaxial) : nullptr;
        ImageWindowModel* coronal =
            view != nullptr ? view->ImageWindow(ImageWindowId::Coronal) : nullptr;
        ImageWindowModel* sagittal =
            view != nullptr ? view->ImageWindow(ImageWindowId::Sagittal) : nullptr;
        if (binChange) {
            if (transaxial != nullptr && strBinLabel[bin].size() > 1)
                transaxial->SetCaptionLine(
                    0, transaxial->pCaptionValue ? transaxial->pCaptionValue[0] : 0,
                    strBinLabel[bin]);
            const std::string renamed =
                MakeStampName(strFilePath, bin, static_cast<int8_t>(nIndexLength));
            // Only a name of the same length replaces the path; otherwise path and title stay as
            // they were.
            if (renamed.size() == strFilePath.size()) {
                strFilePath = renamed;
                if (frame_ != nullptr) {
                    frame_->SetFrameTitle(FormatC(
                        "Tarvel - %s",
                        GetDatasetPrefix(strFilePath, static_cast<int8_t>(nIndexLength)).c_str()));
                    frame_->ShowLinkStatus();
                }
            }
        }
        // The cross takes the two in-plane coordinates and the slice takes the third. The sagittal
        // window has z across and y down, which the region tests below rely on.
        const struct {
            ImageWindowModel* window;
            int cx, cy, slice;
            int recomputed;
        } crosses[] = {{transaxial, x, y, z, xy}, {coronal, x, z, y, xz}, {sagittal, z, y, x, zy}};
        for (const auto& cross : crosses) {
            if (cross.window == nullptr) continue;
            cross.window->ptCross[0] = cross.cx;
            cross.window->ptCross[1] = cross.cy;
            cross.window->iSlice = cross.slice;
            // The filter works on freshly computed planes only; a plane that was not recomputed
            // keeps the filtering it already has.
            if (bDisplayFilter && !bRgbVolume && cross.recomputed)
                cross.window->ApplyDisplayFilter();
        }
        if (bShowVoi && iViewMode == kView3D && transaxial && coronal && sagittal) {
            const RECT t = transaxial->roi.rcBound, s = sagittal->roi.rcBound;
            SIZE size{0, 0};
            transaxial->GetImageSize(&size);
            const int h = size.cy;
            // Each window's region gets state 1 while its slice cuts the volume of interest, else
            // -1. The z extent is read from the sagittal rectangle, whose horizontal axis is z.
            transaxial->roi.SetState(StrictlyBetween(z, s.left, s.right) ? 1 : -1, 1, nullptr,
                                     nullptr);
            // The transaxial rows run against y, so the edges are mirrored. With h = 100, top = 20
            // and bottom = 60, y has to lie strictly between 39 and 79.
            coronal->roi.SetState(StrictlyBetween(y, h - t.bottom - 1, h - t.top - 1) ? 1 : -1, 1,
                                  nullptr, nullptr);
            sagittal->roi.SetState(StrictlyBetween(x, t.left, t.right) ? 1 : -1, 1, nullptr,
                                   nullptr);
        }
        if (shadowChange) ShowSprImage(0);
    }
    bWorkerBusy.exchange(0);
    ShowBusyState(0, 1, 0, 1, 1);
    // Cleared on success only, so planes that failed stay marked and the next call tries them
    // again even at an unchanged position.
    if (produced) iUpdateMask = 0;

    if (frame_ != nullptr) {
        // Runs after failure too, putting the panel back on the position that is really displayed.
        // Bin -1 is passed when there is no choice of image bins.
        if (NavigationPanel* panel = frame_->Navigation())
            panel->SetPosition(1, iCurX, iCurY, iCurZ, nImageBins > 1 ? iCurBin : -1, 0);
        const std::string distance = DistanceText();
        if (distance.size() >= 3)
            frame_->SetPaneText(2, distance, false);
        else if (view != nullptr)
            view->ShowRoiStatus(-1);
    }
    if (redraw && view != nullptr)
        for (ImageWindowId id :
             {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal})
            view->RedrawWindow(id);
    if (produced && frame_ != nullptr && frame_->IsBarVisible(ControlBar::Navigation3D) &&
        bShowCoronal && bShowSagittal)
        ShowPositionInSliceView();
    return produced;
}

// Describes the distance from the first stored point to the current position, or returns an empty
// string when there is no point or the volume-of-interest view is rotated. Both ends are expressed
// in unreduced pixels and file sequence numbers.
std::string CTarvelDoc::DistanceText() const {
    if (distPoints.empty() || (iViewMode == kView3DVoi && IsRotated(poseView))) return {};
    int px, py, pz;
    // In the volume-of-interest view the position is offset by the origin of that volume;
    // elsewhere it is scaled up by the resize factors, so x = 50 at a factor of 2 becomes 100.
    if (iViewMode == kView3DVoi) {
        px = iCurX + voiOrigin[0];
        py = iCurY + voiOrigin[1];
        pz = iCurZ + voiOrigin[2];
    } else {
        px = iCurX * iResizeX;
        py = iCurY * iResizeY;
        pz = iCurZ * iResizeZ;
    }
    pz = iSeqFirst + pz * iSeqStep;
    const DistPoint& origin = distPoints.front();
    const float dx = float(px - origin.x) * fPixelSizeX, dy = float(py - origin.y) * fPixelSizeY;
    float dz2 = float(pz - origin.z) * fPixelSizeZ;
    dz2 *= dz2;
    // Sequence numbers grow by iSeqStep per slice, which would overstate z. With step 2, five
    // slices differ by 10 in number; the squared 100 divided by 4 gives 25, so five slice spacings
    // again.
    if (iSeqStep > 1) dz2 /= float(iSeqStep) * float(iSeqStep);
    float value = std::sqrt(dx * dx + dy * dy + dz2);
    const char* unit = "um";
    // Values above 1000 um change unit: 2500 um is shown as 2.500mm.
    if (value > 1000) {
        value /= 1000;
        unit = "mm";
    }
    return FormatC("(%d,%d,%d)->(%d,%d,%d): %.3f%s", origin.x, origin.y, origin.z, px, py, pz,
                   double(value), unit);
}

void CTarvelDoc::ShowPositionInSliceView() {
    SliceView3D* slices = frame_ != nullptr ? frame_->SliceView() : nullptr;
    if (slices == nullptr) return;
    const bool voi = iViewMode == kView3DVoi;
    // Outside the volume-of-interest view one voxel spans several original pixels, so 10 um at a
    // resize factor of 2 is passed as 20.
    slices->SetSlicePositions(static_cast<uint16_t>(iCurX), static_cast<uint16_t>(iCurY),
                              static_cast<uint16_t>(iCurZ), fPixelSizeX * float(voi ? 1 : iResizeX),
                              fPixelSizeY * float(voi ? 1 : iResizeY),
                              fPixelSizeZ * float(voi ? 1 : iResizeZ));
    DocumentView* view = frame_->ActiveView();
    // Entries stay null for windows that do not exist, and for all three when there is no active
    // view.
    const CDib* dibs[3] = {nullptr, nullptr, nullptr};
    const ImageWindowId windows[3] = {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                      ImageWindowId::Sagittal};
    for (int i = 0; i < 3 && view != nullptr; ++i)
        if (const ImageWindowModel* window = view->ImageWindow(windows[i])) dibs[i] = &window->dib;
    slices->SetTexturesFromDibs(dibs[0], dibs[1], dibs[2], 0, 1);
}

// Rebuilds the display image of each slice window, then has every plane computed again at the
// current position.
void CTarvelDoc::ShowVolumeAsEightBit(int refreshColours) {
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    if (view != nullptr) {
        for (ImageWindowId id :
             {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal}) {
            ImageWindowModel* window = view->ImageWindow(id);
            if (window == nullptr) continue;
            window->CreateDisplayImage(1);
            if (refreshColours && (iColorScheme == 20 || iColorScheme == 21))
                window->dib.SetColorTable(iSchemeLow, iSchemeHigh, iColorScheme, iGammaPercent,
                                          nullptr);
        }
        view->UpdateColorScales(1);
    }
    // Without the full mask NavigateTo would see an unchanged position and return at once. If it
    // refuses because a worker is busy, the mask remains for the next navigation.
    iUpdateMask = 7;
    bStopWorkers.exchange(1);
    NavigateTo(iCurX, iCurY, iCurZ, 0, 255, 0);
}
