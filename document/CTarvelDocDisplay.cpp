/*
 * Applies the document's grey-level window, colour scheme and gamma to the 2D window and the three
 * orthogonal windows, and passes busy and processing states on to the frame's panels. A colour
 * change stores its settings first and then sends the current range through SetDisplayRange with
 * force set, so the windows are recalculated with the new values. Both steps update the document's
 * fields even when no frame or view exists; just the drawing is skipped then. WaitWhileBusy is
 * separate from this: it polls the worker's own flag, not the one SetBusy stores.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "display/engine/ImageWindowModel.h"
#include "display/engine/color_schemes.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"

namespace {

constexpr ImageWindowId kOrthogonal[] = {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                         ImageWindowId::Sagittal};

// Accepts a null window, so the result of ImageWindow can be passed in unchecked.
bool HoldsImage16(const ImageWindowModel* window) {
    return window != nullptr && window->pImg16 && window->pImg16->rows != nullptr;
}

bool IsGammaScheme(int scheme) { return scheme == 20 || scheme == 21; }

}  // namespace

void CTarvelDoc::SetDisplayRange(float low, float high, int force) {
    // The span test is negated so that a NaN limit is refused too. 100 to 100.5 is refused, 100 to
    // 101 passes.
    if ((!bVolumeLoaded && iViewMode != kView2D) || !(high - low > 0.5f)) return;
    // The stored range is limited to 16-bit values: -50 to 70000 is kept as 0 to 65535.
    fWindowMax = std::min(high, 65535.0f);
    fWindowMin = std::max(low, 0.0f);
    NavigationPanel* panel = frame_ != nullptr ? frame_->Navigation() : nullptr;
    if (panel != nullptr) panel->UpdateRangeText();
    const bool gammaScheme = IsGammaScheme(iColorScheme);
    const int gamma = gammaScheme ? iGammaPercent : 50;
    // Without force, an ordinary scheme gets the stored range and the panel text updated, but its
    // windows stay as they are.
    if (!force && !gammaScheme) return;
    const AnnotationSettings& annotation = annotSettings;
    if (annotation.b2DAnnotation || annotation.bViewAnnotation || annotation.nPaneMode == 1)
        RebuildColourBarLabels();
    float applyLow = low, applyHigh = high;
    // The scheme limits are positions on a 0 to 255 scale laid over the window. For a window of
    // 1000 to 3550 with limits 51 and 204, the span is 2550 and the applied range becomes 1510 to
    // 3040.
    if (gammaScheme && (iSchemeLow != 0 || iSchemeHigh < 255)) {
        const float span = fWindowMax - fWindowMin;
        applyLow = float(iSchemeLow) * span / 255 + fWindowMin;
        applyHigh = float(iSchemeHigh) * span / 255 + fWindowMin;
    }
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    if (view == nullptr) return;
    const auto windowLow = static_cast<uint16_t>(static_cast<int32_t>(applyLow));
    const auto windowHigh = static_cast<uint16_t>(static_cast<int32_t>(applyHigh));
    const auto gammaByte = static_cast<uint8_t>(gamma);
    // The 2D window is redrawn whatever SetDisplayWindow returns; the orthogonal windows below are
    // redrawn just when it reports true.
    if (iViewMode == kView2D) {
        ImageWindowModel* window = view->ImageWindow(ImageWindowId::TwoD);
        if (HoldsImage16(window)) {
            window->SetDisplayWindow(windowLow, windowHigh, gammaByte, 0);
            view->RedrawWindow(ImageWindowId::TwoD);
        }
        return;
    }
    if (annotation.nPaneMode == 1) view->RedrawWindow(ImageWindowId::Annotation);
    for (ImageWindowId id : kOrthogonal) {
        ImageWindowModel* window = view->ImageWindow(id);
        if (HoldsImage16(window) && window->SetDisplayWindow(windowLow, windowHigh, gammaByte, 0))
            view->RedrawWindow(id);
    }
}

void CTarvelDoc::RebuildColourBarLabels() {
    AnnotationSettings& annotation = annotSettings;
    std::string lower, upper, third, fourth;
    const int option = annotation.iColorBarOption;
    // On failure all four texts are cleared, so no label from an earlier range stays on the bar.
    if (!FormatUnitRange(lower, upper, third, fourth, option == 0 || option == 2))
        lower = upper = third = fourth = "";
    std::snprintf(annotation.szBarLow, sizeof(annotation.szBarLow), "%s", lower.c_str());
    std::snprintf(annotation.szBarHigh, sizeof(annotation.szBarHigh), "%s", upper.c_str());
    std::snprintf(annotation.szBarLow2, sizeof(annotation.szBarLow2), "%s", third.c_str());
    std::snprintf(annotation.szBarHigh2, sizeof(annotation.szBarHigh2), "%s", fourth.c_str());
}

void CTarvelDoc::SetSlicePositions(int scheme, int low, int high, int gamma) {
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    // kSchemeKeep leaves both the stored scheme and the bitmaps' schemes alone, so limits or gamma
    // can be changed by themselves.
    if (scheme != kSchemeKeep) {
        iColorScheme = scheme;
        if (view != nullptr)
            for (ImageWindowId id : {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                     ImageWindowId::Sagittal, ImageWindowId::TwoD})
                if (ImageWindowModel* window = view->ImageWindow(id)) window->dib.SetScheme(scheme);
    }
    // Gamma is stored for 1 to 99; other values keep the previous one. For the limits -1 means
    // keep, so 0 is a real limit.
    if (gamma > 0 && gamma < 100) iGammaPercent = gamma;
    if (low != -1) iSchemeLow = low;
    if (high != -1) iSchemeHigh = high;
    // A scheme below -9 keeps each bitmap's own.
    const ColorScheme tableScheme = scheme < -9 ? kSchemeKeep : scheme;
    // An RGB window also needs its display window set again once the table call succeeds. It takes
    // the scheme limits directly, not the grey-level range, with the neutral gamma of 50 that
    // SetDisplayRange uses for ordinary schemes.
    auto applyColours = [&](ImageWindowModel* window) {
        if (window == nullptr) return;
        if (window->dib.SetColorTable(iSchemeLow, iSchemeHigh, tableScheme, gamma, nullptr) &&
            window->bRgb)
            window->SetDisplayWindow(static_cast<uint16_t>(iSchemeLow),
                                     static_cast<uint16_t>(iSchemeHigh), 50, 0);
    };
    if (bVolumeLoaded) {
        SetDisplayRange(fWindowMin, fWindowMax, 1);
        // SetDisplayRange returns before its own label update when the stored span is 0.5 or less,
        // so the labels are rebuilt here as well.
        if (annotSettings.nPaneMode == 1) RebuildColourBarLabels();
        if (view != nullptr) {
            for (ImageWindowId id : kOrthogonal) applyColours(view->ImageWindow(id));
            view->Invalidate(true);
        }
        if (frame_ != nullptr && frame_->IsBarVisible(ControlBar::Navigation3D) && bShowCoronal &&
            bShowSagittal)
            ShowPositionInSliceView();
    }
    // Not an else branch: with a volume loaded and the 2D view active, both blocks run.
    if (iViewMode == kView2D) {
        SetDisplayRange(fWindowMin, fWindowMax, 1);
        if (view != nullptr) {
            applyColours(view->ImageWindow(ImageWindowId::TwoD));
            view->Invalidate(true);
        }
    }
}

void CTarvelDoc::SetStatusText(const char* text) {
    if (frame_ != nullptr) frame_->SetPaneText(1, text != nullptr ? text : "", false);
}

// The flag is stored even without a frame, because commands such as adding a distance point test
// bBusy directly.
void CTarvelDoc::SetBusy(int flag) {
    bBusy.exchange(flag);
    ShowBusyState(flag, 1, 1, 1, 1);
}

// Changes the controls but not bBusy, so it can show a state without setting the flag. Input and
// file dropping take the inverse of busy.
void CTarvelDoc::ShowBusyState(int busy, int showWait, int reason1, int reason2, int reason3) {
    if (frame_ == nullptr) return;
    if (NavigationPanel* panel = frame_->Navigation()) panel->SetBusy(busy);
    if (SliceView3D* slices = frame_->SliceView()) slices->SetBusy(busy);
    if (DocumentView* view = frame_->ActiveView())
        view->EnableInput(!busy, showWait, reason1, reason2, reason3);
    frame_->DragAcceptFiles(!busy);
}

void CTarvelDoc::SetProcessing(int flag, const char* text) {
    bProcessing.exchange(flag);
    strProcessingText = text != nullptr ? text : "";
    if (frame_ != nullptr) frame_->EnablePanels(!flag);
}

// Blocks the calling thread for up to count rounds of 100 ms, so 50 waits about five seconds. A
// count of 0 simply tests the flag.
int CTarvelDoc::WaitWhileBusy(int count, int raiseStop) {
    for (int i = 0; i < count && bWorkerBusy.load() != 0; ++i) {
        // The stop request is raised while the worker is still busy and is not lowered here.
        if (raiseStop) bStopWorkers.exchange(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The flag is read again so that a worker finishing during the last sleep counts as idle.
    return bWorkerBusy.load() == 0 ? 1 : 0;
}
