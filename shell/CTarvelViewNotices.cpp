// The main view's answers to the image windows' notices: navigation, the highlight, the line
// profile, the VOI box kept consistent across the three windows, shifts, zoom by message, and
// the region text of the status bar.
#include <exception>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/engine/CCurveSet.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "shell/CTarvelView.h"
#include "shell/drag_step_log.h"
#include "shell/engine/gating_roi.h"

namespace {
// Modes 1 to 7 fall into exactly one of these two groups; another value, such as 0, is in neither,
// and handlers that test both then do nothing.
bool ThreeViews(int32_t mode) { return mode == 2 || mode == 3 || mode == 5 || mode == 7; }
bool TwoDMode(int32_t mode) { return mode == 1 || mode == 4 || mode == 6; }
}  // namespace

// Modes 2 and 3 move the document to the point and return the navigation's result; modes 5 and 7
// pass the point to the 3D registration panel and return 0. Exceptions end here because Qt does
// not support throwing out of an event handler.
LRESULT CTarvelView::OnUpdateImageView(WPARAM wParam, LPARAM lParam) {
    if (!Ready()) return 0;
    const int32_t mode = doc_->iViewMode;
    const int32_t* xy = ParamPoint(lParam);
    if (!xy) return 0;
    const int32_t z = Low32(wParam);
    try {
        if (mode == 2 || mode == 3) {
            // Stopped before the step, so that a running animation does not go on moving the
            // position the user has just picked.
            Frame()->StopAnimation(0);
            const int result = Navigate(xy[0], xy[1], z, 1, 255, 1);
            // Logs the point the document holds after the step, which is where it went, not the
            // one requested. A result of 0 is not logged.
            if (dragStepLog_ && result)
                dragStepLog_->Navigated(doc_->iCurX, doc_->iCurY, doc_->iCurZ);
            return result;
        }
        if (mode == 5 || mode == 7) {
            if (RegistrationPanel3D* panel = Frame()->Registration3D()) {
                std::string message;
                panel->RetrieveViews(message, xy[0], xy[1], z, 0, 0, 1);
            }
        }
    } catch (const std::exception&) {}
    return 0;
}

LRESULT CTarvelView::OnUpdateHighlightStatus(WPARAM wParam, LPARAM /*lParam*/) {
    if (!Ready() || !ThreeViews(doc_->iViewMode)) return 0;
    // The last decimal digit names the window: 12 gives 2, the sagittal one. A digit from 3 to 9
    // matches none of the three and so clears the highlight in all of them.
    const int code = static_cast<int>(wParam % 10);
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal}) {
        const int32_t want = w == code ? 1 : 0;
        // Skips windows already in the wanted state, so repeated notices cause no repainting.
        if (windows_[w]->bHighlighted == want) continue;
        windows_[w]->bHighlighted = want;
        windows_[w]->update();
    }
    return 0;
}

// Ends tracking in the windows other than the one code names, so that one window at a time keeps
// its line. In mode 1 the 2D window stands in for the transaxial one. A code outside 0 to 2
// cancels all three.
void CTarvelView::CancelTrackingOf(int code) {
    if (code != 0) windows_[doc_->iViewMode == 1 ? kWin2D : kWinTransaxial]->CancelTracking();
    if (code != 1) windows_[kWinCoronal]->CancelTracking();
    if (code != 2) windows_[kWinSagittal]->CancelTracking();
}

// wParam carries an action in its range and a window code in the remainder. From 80: cancel
// tracking if the bar is hidden, and stop. From 40: free the profile and stop the animation. From
// 20: free it and cancel that window only if the bar is hidden. From 10: free it and hide the bar.
// Below 10: just show the curve. So 41 means the 40 action for window 1, and 22 the 20 action for
// window 2.
LRESULT CTarvelView::OnUpdateCurveWindow(WPARAM wParam, LPARAM /*lParam*/) {
    if (!Ready()) return 0;
    DocumentFrame* frame = Frame();
    CCurveSet* set = frame->ProfileCurveSet();
    if (!set || set->curves.empty()) return 0;
    CCurve& profile = set->curves[0];
    const int32_t mode = doc_->iViewMode;
    const bool twoD = TwoDMode(mode);
    const int v = static_cast<int>(wParam);
    int code;
    if (v >= 80) {
        if (!frame->IsBarVisible(ControlBar::Profile)) {
            if (twoD)
                windows_[kWin2D]->CancelTracking();
            else
                for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal})
                    windows_[w]->CancelTracking();
        }
        return 0;
    }
    if (v >= 40) {
        profile.Free();
        frame->StopAnimation(0);
        code = v % 40;
    } else if (v >= 20) {
        code = v % 20;
        if (!frame->IsBarVisible(ControlBar::Profile)) {
            profile.Free();
            if (code == 0)
                windows_[twoD ? kWin2D : kWinTransaxial]->CancelTracking();
            else if (code == 1)
                windows_[kWinCoronal]->CancelTracking();
            else if (code == 2)
                windows_[kWinSagittal]->CancelTracking();
        }
    } else if (v >= 10) {
        profile.Free();
        code = v % 10;
        if (frame->IsBarVisible(ControlBar::Profile))
            frame->ShowControlBar(ControlBar::Profile, false);
    } else {
        code = v;
    }
    // Read only after the branches above, since they may have freed the curve. Three points or
    // fewer are too short to plot and hide the bar.
    const int32_t n = profile.n;
    if (n <= 3) {
        if (frame->IsBarVisible(ControlBar::Profile))
            frame->ShowControlBar(ControlBar::Profile, false);
    } else {
        if (!frame->IsBarVisible(ControlBar::Profile))
            frame->ShowControlBar(ControlBar::Profile, true);
        // Asked again after the request to show it, so the plot is prepared only if the bar really
        // is visible.
        if (frame->IsBarVisible(ControlBar::Profile)) {
            CImageWinEx* source = windows_[mode == 1 ? kWin2D : kWinTransaxial];
            // The full range of the pixel type: 16-bit if either window holds 16-bit pixels,
            // otherwise 8-bit.
            float yMax =
                (windows_[kWinTransaxial]->pImg16 || windows_[kWin2D]->pImg16) ? 65535.0f : 255.0f;
            float yMin = 0;
            float scale = 1, offset = 0;
            int valid = 0;
            if (doc_->iImageUnit == 1)
                valid = doc_->GetAttenuationScale(&scale, &offset);
            else if (doc_->iImageUnit == 2)
                valid = doc_->GetHounsfieldScale(&scale, &offset);
            // Both ends go through the same conversion as the pixel values. With 8-bit pixels, a
            // scale of 0.5 and an offset of -10, the range 0 to 255 becomes -10 to 117.5.
            if (valid) {
                yMin = yMin * scale + offset;
                yMax = yMax * scale + offset;
            }
            // The x axis counts points from zero, so 200 points span 0 to 199. The range is fixed
            // only when the frame's range option is 0.
            set->SetFixedRange(frame->ProfileRangeOption() == 0, 0, static_cast<float>(n - 1), yMin,
                               yMax);
            set->bDirty = 1;
            frame->RedrawProfile();
            CImageWinEx* measured = code == 1   ? windows_[kWinCoronal]
                                    : code == 2 ? windows_[kWinSagittal]
                                                : source;
            // The length is measured with the pixel size of the window the line was drawn in,
            // taking the smaller side where pixels are not square.
            const float p = std::min(measured->fPixelSize[0], measured->fPixelSize[1]);
            frame->SetProfileLengthText(ProfileLengthText(n, p));
        }
    }
    CancelTrackingOf(code);
    return 0;
}

VoiRects CTarvelView::CurrentVoiRects() const {
    return VoiRects{windows_[kWinTransaxial]->roi.rcBound, windows_[kWinCoronal]->roi.rcBound,
                    windows_[kWinSagittal]->roi.rcBound};
}

// Passes copies, so the caller's rectangles stay as they were whatever SetRect() does with its
// argument.
void CTarvelView::ApplyVoiRects(const VoiRects& r) {
    RECT t = r.t, c = r.c, s = r.s;
    windows_[kWinTransaxial]->roi.SetRect(t);
    windows_[kWinCoronal]->roi.SetRect(c);
    windows_[kWinSagittal]->roi.SetRect(s);
}

// Works out each window's sign from the current point and the rectangles the windows hold now, so
// it must follow ApplyVoiRects(); before it, the signs would belong to the old box.
void CTarvelView::SetVoiSigns() {
    SIZE size{0, 0};
    windows_[kWinTransaxial]->GetImageSize(&size);
    const VoiSigns signs = SignsAround(doc_->bShowVoi != 0, doc_->iCurX, doc_->iCurY, doc_->iCurZ,
                                       size.cy, CurrentVoiRects());
    windows_[kWinTransaxial]->roi.SetState(signs.t, 1, nullptr, nullptr);
    windows_[kWinCoronal]->roi.SetState(signs.c, 1, nullptr, nullptr);
    windows_[kWinSagittal]->roi.SetState(signs.s, 1, nullptr, nullptr);
}

// The replacement, where set, gets bin as a full int; the document gets its low 8 bits, so values
// must lie in 0 to 255. The 255 passed by OnUpdateImageView() is the largest that survives.
int CTarvelView::Navigate(int x, int y, int z, int redraw, int bin, int link) {
    if (navigateTo) return navigateTo(x, y, z, redraw, bin, link);
    return doc_->NavigateTo(x, y, z, redraw, static_cast<uint8_t>(bin), link);
}

// Queues an update of the whole view, then paints the three planes at once so that they follow a
// drag without waiting for the event loop.
void CTarvelView::RedrawThree() {
    Invalidate(true);
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal}) windows_[w]->repaint();
}

// The last digit of wParam tells which window's rectangle the user changed. In the 2D modes that
// rectangle stands alone; in the three-view modes the other two are made to agree with it before
// anything is drawn or stored.
LRESULT CTarvelView::OnUpdateRoiView(WPARAM wParam, LPARAM /*lParam*/) {
    if (!Ready()) return 0;
    const int32_t mode = doc_->iViewMode;
    const int c = static_cast<int>(wParam % 10);
    if (TwoDMode(mode)) {
        CImageWinEx* win = windows_[kWin2D];
        // Keeps the rectangle for the current image, so that gating can have a region per image.
        if (mode == 1 && doc_->bGatingActive)
            StoreGatingRoi(doc_->gatingRoiTrack, doc_->iCurImage, win->roi.rcBound);
        win->update();
        ShowRoiStatus(c);
        return 0;
    }
    if (!ThreeViews(mode)) return 0;
    CImageWinEx* t = windows_[kWinTransaxial];
    SIZE ts{0, 0}, cs{0, 0}, ss{0, 0};
    t->GetImageSize(&ts);
    windows_[kWinCoronal]->GetImageSize(&cs);
    windows_[kWinSagittal]->GetImageSize(&ss);
    // The transaxial window gives width and height, the coronal one's height gives the depth.
    const int32_t W = ts.cx, H = ts.cy, D = cs.cy;
    const int32_t x = doc_->iCurX, y = doc_->iCurY, z = doc_->iCurZ;
    // Goes on only if the point lies in the volume and the three pictures fit together. For 256 x
    // 200 x 100 the coronal picture must be 256 x 100 and the sagittal one 100 x 200. This shuts
    // out the moment when one window still shows another volume. Mode 3 does not let the box be
    // edited.
    if (t->roi.iSign == 0 || mode == 3 || x < 0 || x >= W || y < 0 || y >= H || z < 0 || z >= D ||
        cs.cx != W || ss.cy != H || ss.cx != D)
        return 0;
    // View modes 5 and 7 take the 3D registration panel's current point once it reports one.
    try {
        VoiRects r = CurrentVoiRects();
        // Takes the rectangle of window c as the lead and carries its edges over to the other two
        // in r; the windows change only with ApplyVoiRects().
        CoupleVoiRects(c, D, r);
        ApplyVoiRects(r);
        if (mode == 5 || mode == 7) {
            if (RegistrationPanel3D* panel = Frame()->Registration3D()) panel->RedrawMainView(1);
        } else {
            SetVoiSigns();
            RedrawThree();
            // Comes last, when the windows already hold the agreed rectangles the document is to
            // take over.
            doc_->UpdateVoiFromView(-1, 1);
        }
    } catch (const std::exception&) {}
    ShowRoiStatus(c);
    return 0;
}

// Passes a drag to the registration panel of the current mode: the 2D one in mode 4, for view 0
// only, and the 3D one in mode 5 for the view named in the notice. With the matching bar hidden
// the shift is dropped.
LRESULT CTarvelView::OnShiftImageView(WPARAM wParam, LPARAM lParam) {
    if (!Ready()) return 0;
    const ShiftNotice shift = DecodeShiftNotice(wParam, lParam);
    const auto dx = static_cast<float>(shift.dx), dy = static_cast<float>(shift.dy);
    DocumentFrame* frame = Frame();
    if (doc_->iViewMode == 4 && shift.view == 0 &&
        frame->IsBarVisible(ControlBar::Registration2D)) {
        if (RegistrationPanel2D* panel = frame->Registration2D()) panel->AddTransform(0, dx, dy);
    } else if (doc_->iViewMode == 5 && frame->IsBarVisible(ControlBar::Registration3D)) {
        if (RegistrationPanel3D* panel = frame->Registration3D())
            panel->ApplyManualTransform(shift.view, 0, dx, dy);
    }
    return 0;
}

// The sign gives the direction and the size the number of steps: 2 zooms out twice, -2 zooms in
// twice, 0 does nothing.
LRESULT CTarvelView::OnModifyZoomAll(WPARAM /*wParam*/, LPARAM lParam) {
    const int32_t steps = Low32(lParam);
    const int32_t n = steps < 0 ? -steps : steps;
    for (int32_t i = 0; i < n; ++i) {
        if (steps >= 1)
            OnZoomOut();
        else
            OnZoomIn();
    }
    return 0;
}

// Where no region applies, the text stays empty and clears the pane, so a region that was hidden
// leaves no old figures behind.
void CTarvelView::ShowRoiStatus(int type) {
    if (!Ready()) return;
    const int32_t mode = doc_->iViewMode;
    std::string text;
    if (TwoDMode(mode)) {
        const CImageWinEx* w = windows_[kWin2D];
        SIZE size{0, 0};
        w->GetImageSize(&size);
        if (w->roi.iSign >= 1) text = RoiStatusText(w->roi.rcBound, size.cy);
    } else if (((mode == 2 || mode == 3) && doc_->bShowVoi >= 1) || mode == 5 || mode == 7) {
        SIZE ts{0, 0}, cs{0, 0}, ss{0, 0};
        windows_[kWinTransaxial]->GetImageSize(&ts);
        windows_[kWinCoronal]->GetImageSize(&cs);
        windows_[kWinSagittal]->GetImageSize(&ss);
        const int32_t resize[3] = {doc_->iResizeX, doc_->iResizeY, doc_->iResizeZ};
        text = VoiStatusText(type, ts.cx, ts.cy, cs.cy, ss.cy, CurrentVoiRects(), resize);
    }
    SetPane(2, text);
}

// The opposite way to OnUpdateRoiView(): the box comes in as volume bounds and is turned into the
// three rectangles. It does not call UpdateVoiFromView(), so a box set from outside is not sent
// back to the document from here.
void CTarvelView::UpdateRoiWindows(int x0, int x1, int y0, int y1, int z0, int z1) {
    if (!Ready()) return;
    const int32_t mode = doc_->iViewMode;
    if (!ThreeViews(mode) || windows_[kWinTransaxial]->roi.iSign == 0) return;
    SIZE ts{0, 0}, cs{0, 0};
    windows_[kWinTransaxial]->GetImageSize(&ts);
    windows_[kWinCoronal]->GetImageSize(&cs);
    ApplyVoiRects(VoiRectsFromBox(x0, x1, y0, y1, z0, z1, ts.cy, cs.cy));
    if (mode == 5 || mode == 7) {
        if (RegistrationPanel3D* panel = Frame()->Registration3D()) panel->RedrawMainView(1);
    } else {
        // After ApplyVoiRects(), whose rectangles it reads, and before the repaint that shows the
        // new signs.
        SetVoiSigns();
        RedrawThree();
    }
    ShowRoiStatus(0);
}
