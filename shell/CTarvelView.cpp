/*
 * Builds the view's five image windows inside one scrolled content widget, places them for the
 * document's view mode and zoom, and carries display settings from the document to them. Notices
 * from the windows arrive in event() and go through the message map to the On... handlers, while
 * the document calls in to lay out, redraw or lock the windows. A layout computes rectangles from
 * the document's state, writes the zoom and layout size back there, then resizes and scrolls the
 * content. The document pointer starts as null and the frame is reached through it, so methods
 * that need them check both first.
 */
#include "shell/CTarvelView.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstdio>
#include <QWheelEvent>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/engine/CCurveSet.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "shell/drag_step_log.h"

namespace {

// The cast holds only while both enums number the same windows alike.
ViewWindow ToViewWindow(ImageWindowId id) { return static_cast<ViewWindow>(static_cast<int>(id)); }

// The dialog template's controls: object name (control id) and the view type the view gives.
struct WindowSlot {
    // Also the order of the ViewWindow values: entry i names windows_[i], so the two must be
    // changed together.
    const char* id;
    int viewType;  // -1: left as the window has it
};
constexpr WindowSlot kSlots[kViewWindows] = {
    {"1000", 0}, {"1001", 1}, {"1002", 2}, {"1003", -1}, {"1004", 4}};

}  // namespace

// The windows are children of content_, and setWidget() gives content_ to the scroll area, so Qt
// deletes them all with the view. They start hidden and are shown by UpdateWindowVisibility() once
// the document's state calls for it.
CTarvelView::CTarvelView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    content_ = new QWidget;
    content_->setObjectName("content");
    content_->setAutoFillBackground(true);
    content_->setBackgroundRole(QPalette::Button);  // the button face behind the windows
    for (int i = 0; i < kViewWindows; ++i) {
        windows_[i] = new CImageWinEx(content_);
        windows_[i]->setObjectName(kSlots[i].id);
        if (kSlots[i].viewType >= 0) windows_[i]->iViewType = kSlots[i].viewType;
        windows_[i]->SetEmbedder(this);
        windows_[i]->hide();
    }
    setWidget(content_);
    content_->installEventFilter(this);
    RegisterHandlers();
    dragStepLog_ = DragStepLog::FromEnvironment(windows_[kWinTransaxial]);
}

// Defined here because the header only declares DragStepLog: the unique_ptr needs the full type to
// delete it.
CTarvelView::~CTarvelView() = default;

DocumentFrame* CTarvelView::Frame() const { return doc_ ? doc_->Frame() : nullptr; }

bool CTarvelView::AnnotationPane() const { return doc_ && doc_->annotSettings.nPaneMode == 1; }

SIZE CTarvelView::ClientSize() const { return SIZE{viewport()->width(), viewport()->height()}; }

POINT CTarvelView::ScrollPosition() const {
    return POINT{horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// QScrollBar clamps a value to its range, so a position beyond the content ends at the nearest
// edge. Content must therefore have its new size before this is called for a new layout.
void CTarvelView::ScrollTo(POINT p) {
    horizontalScrollBar()->setValue(p.x);
    verticalScrollBar()->setValue(p.y);
}

void CTarvelView::RegisterHandlers() {
    // Wraps a member function so that the map can call it with the two parameters alone. The
    // lambda holds this, which is sound because the map is a member and goes with the view.
    auto add = [this](uint32_t id, LRESULT (CTarvelView::*handler)(WPARAM, LPARAM)) {
        messages_.Add(id, [this, handler](WPARAM w, LPARAM l) { return (this->*handler)(w, l); });
    };
    add(msgUpdateCurveWindow, &CTarvelView::OnUpdateCurveWindow);
    add(msgUpdateImageView, &CTarvelView::OnUpdateImageView);
    // Shares the handler of msgUpdateImageView, so both notices navigate in the same way.
    add(msgUpdateTQImageView, &CTarvelView::OnUpdateImageView);
    add(msgRotateImageView, &CTarvelView::OnRotateImageView);
    add(msgShiftImageView, &CTarvelView::OnShiftImageView);
    add(msgUpdateRoiView, &CTarvelView::OnUpdateRoiView);
    add(msgModifyVoiAll, &CTarvelView::OnModifyVoiAll);
    add(msgModifyZoomAll, &CTarvelView::OnModifyZoomAll);
    add(msgUpdateHighlightStatus, &CTarvelView::OnUpdateHighlightStatus);
}

bool CTarvelView::event(QEvent* event) {
    // Registered notices come first; what the map does not take falls through to the mouse, the
    // wheel and then the scroll area.
    if (messages_.Dispatch(event)) return true;
    // The image windows forward the left button and moves here in hand mode.
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        const POINT point{p.x(), p.y()};
        if (type == QEvent::MouseMove)
            OnMouseMove(point);
        else if (type == QEvent::MouseButtonPress)
            OnLButtonDown(point);
        else
            OnLButtonUp(point);
        return true;
    }
    // Handed on directly, because the scroll area's own event() does not pass a wheel event sent
    // to the view itself on to wheelEvent().
    if (type == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QScrollArea::event(event);
}

// The base class goes first so that LayoutWindows() reads the scroll area's state after its own
// resize handling.
void CTarvelView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    LayoutWindows(0);
}

ImageWindowModel* CTarvelView::ImageWindow(ImageWindowId window) {
    return windows_[ToViewWindow(window)];
}

// Only a window whose pixels change is painted again: after a navigation step the document asks
// for all three, though one of them may show the same picture and marks.
void CTarvelView::RedrawWindow(ImageWindowId window) {
    windows_[ToViewWindow(window)]->RepaintIfChanged();
}

void CTarvelView::CancelTracking(ImageWindowId window) {
    windows_[ToViewWindow(window)]->CancelTracking();
}

// As an image window tells a position: sent, since the point lives on this stack.
void CTarvelView::UpdateImageView(int x, int y, int z) {
    const int32_t xy[2] = {x, y};
    // Comes back through event() to OnUpdateImageView(), with z in wParam and the pair's address
    // in lParam. The send must finish before this method returns.
    SendRegisteredMessage(this, msgUpdateImageView, WParamOf(z), PointParam(xy));
}

// Only queues paint events, so several calls in a row cost one painting. A caller that needs the
// picture at once must call repaint() as well, as RedrawThree() does.
void CTarvelView::Invalidate(bool /*erase*/) {
    content_->update();
    for (CImageWinEx* w : windows_) w->update();
}

void CTarvelView::SetPane(int pane, const std::string& text) {
    if (DocumentFrame* frame = Frame()) frame->SetPaneText(pane, text, false);
}

// Reads the zoom from the document and not from the text, so iZoomPercent must be stored before
// the call. A zoom of 150 reaches the scale bar as the factor 1.5; a zoom or pixel size that is
// not positive gives the bar zeros and a last argument of 1. With scaleBar false the bar is left
// as it was.
void CTarvelView::SetZoomStatus(const std::string& zoom, const std::string& rotation, bool scaleBar,
                                float px) {
    DocumentFrame* frame = Frame();
    if (!frame) return;
    frame->SetPaneText(5, zoom, false);
    frame->SetPaneText(4, rotation, false);
    if (!scaleBar) return;
    if (doc_->iZoomPercent > 0 && px > 0)
        frame->SetScaleBarPane(static_cast<float>(doc_->iZoomPercent) * 0.01f, px, 0);
    else
        frame->SetScaleBarPane(0, 0, 1);
}

void CTarvelView::MoveWindow(ViewWindow which, const RECT& client) {
    // The windows live in the content widget: client coordinates plus the scroll position.
    const POINT scroll = ScrollPosition();
    // With the content scrolled 200 to the right, a client left edge of 10 becomes 210 in the
    // content. Without the scroll position the windows would jump whenever the view is scrolled.
    windows_[which]->setGeometry(client.left + scroll.x, client.top + scroll.y,
                                 client.right - client.left, client.bottom - client.top);
}

// Ready() at the top is what allows doc_ and Frame() to be used unchecked below. The fit argument
// has no effect; the fit state comes from the document.
void CTarvelView::LayoutWindows(int /*fit*/) {
    if (!Ready()) return;
    CImageWinEx* twoD = windows_[kWin2D];
    SIZE image2D{0, 0};
    twoD->GetImageSize(&image2D);
    LayoutInput in =
        LayoutInputFrom(*doc_, AnnotationPane(), image2D, twoD->fPixelSize[0], twoD->fPixelSize[1]);
    in.client = ClientSize();
    in.scroll = ScrollPosition();
    const LayoutResult r = ComputeLayout(in);
    // Leaves geometry, zoom, status panes and scroll position untouched.
    if (r.outcome == LayoutOutcome::Skipped) return;
    // The windows keep their old geometry and the document goes back to fitting. SetZoomStatus()
    // is told to skip the scale bar here, so the bar is reset by a call of its own.
    if (r.outcome == LayoutOutcome::NothingToPlace) {
        doc_->bFitToScreen = 1;
        SetZoomStatus("", "", false, 0);
        Frame()->SetScaleBarPane(0, 0, 1);
    } else {
        for (int i = 0; i < kViewWindows; ++i)
            if (r.moved[i]) MoveWindow(static_cast<ViewWindow>(i), r.rect[i]);
        // Must precede SetZoomStatus(), which takes the scale bar's factor from this field.
        doc_->iZoomPercent = r.zoomPercent;
        px_ = in.px;
        SetZoomStatus(ZoomText(doc_->iZoomPercent), RotationText(doc_->poseView), true, in.px);
    }
    // Needs the old layout size together with the old scroll position to work out the centre to
    // keep, so it runs before OnUpdate() resizes the content.
    if (r.content.cx != doc_->szLayout.cx || r.content.cy != doc_->szLayout.cy)
        doc_->szLayout = UpdateScrollCentre(r.content, doc_->szLayout, in.client, in.scroll,
                                            doc_->fScrollCentreX, doc_->fScrollCentreY);
    UpdateWindowVisibility(0);
    Invalidate(false);
    OnUpdate();
}

// Applies doc_->szLayout to the content. When the size already matches it returns early, so the
// user's scroll position survives a layout that changes nothing.
void CTarvelView::OnUpdate() {
    if (!doc_) return;
    const SIZE layout = doc_->szLayout;
    if (layout.cx < 1 || layout.cy < 1) return;
    if (content_->width() == layout.cx && content_->height() == layout.cy) return;
    // Resized before scrolling, since the scroll bars' ranges follow the content's size and would
    // clamp the new position to the old range.
    content_->resize(layout.cx, layout.cy);
    ScrollTo(ScrollForLayout(layout, ClientSize(), doc_->fScrollCentreX, doc_->fScrollCentreY));
}

// Visibility is settled by VisibilityFor() from the document's state alone. With redraw set, each
// shown window is painted at once instead of with the next paint event.
void CTarvelView::UpdateWindowVisibility(int redraw) {
    if (!doc_) return;
    const WindowVisibility v = VisibilityFor(
        doc_->iViewMode, doc_->bVolumeLoaded != 0, doc_->bBusy.load() != 0, doc_->bShowCoronal != 0,
        doc_->bShowSagittal != 0, AnnotationPane(), doc_->strFilePath.size() > 3);
    for (int i = 0; i < kViewWindows; ++i) {
        windows_[i]->setVisible(v.shown[i]);
        if (redraw && v.shown[i]) windows_[i]->repaint();
    }
}

// Frees the profile curve that ResetWindows() makes the four image windows share, hides the
// profile bar if asked, and ends tracking in those windows. The annotation window takes no part.
void CTarvelView::ClearWindows(int hideProfile) {
    DocumentFrame* frame = Frame();
    if (!frame) return;
    if (CCurveSet* set = frame->ProfileCurveSet(); set && !set->curves.empty())
        set->curves[0].Free();
    if (hideProfile && frame->IsBarVisible(ControlBar::Profile))
        frame->ShowControlBar(ControlBar::Profile, false);
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal, kWin2D})
        windows_[w]->CancelTracking();
}

// Curve 0 becomes the shared profile of the four image windows and curve k their channel k - 1, up
// to kMaxChannels. These are raw pointers into set->curves, so call this again after a change that
// moves the elements.
void CTarvelView::ResetWindows(int clear) {
    DocumentFrame* frame = Frame();
    CCurveSet* set = frame ? frame->ProfileCurveSet() : nullptr;
    if (!set || set->curves.empty()) return;
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal, kWin2D}) {
        CImageWinEx* win = windows_[w];
        win->pCurve = &set->curves[0];
        for (size_t k = 1; k < set->curves.size() && k <= kMaxChannels; ++k)
            win->pChannelCurve[k - 1] = &set->curves[k];
    }
    // Curve 1 serves the 2D window twice: as its first channel and as its saved curve.
    if (set->curves.size() > 1) windows_[kWin2D]->pCurveSaved = &set->curves[1];
    if (clear) ClearWindows(1);
}

void CTarvelView::ApplyDisplayOptions() {
    if (!Ready()) return;
    // The indexes are fixed positions in the document's option array; element 2 is not used here.
    const int32_t* o = doc_->iImageOptions;
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal, kWin2D}) {
        CImageWinEx* win = windows_[w];
        win->iProfileHalfWidth = o[0];
        win->bBilinear = o[1];
        win->iFilterType = o[3];
        win->iFilterPasses = o[4];
        win->iFilterSize = o[5];
        if (w == kWin2D) {
            win->bShowFrame = 0;
            win->iViewLabel = 0;
        } else {
            win->iCrossMode = doc_->iCrossHairOption;
            win->bShowFrame = doc_->bShowImageFrame;
            win->iViewLabel = doc_->bShowViewLabels;
        }
        // The VOI state and rotation step are passed on only when there is a volume or the view is
        // in mode 1; otherwise the windows keep what they had.
        if (doc_->bVolumeLoaded || doc_->iViewMode == 1) {
            win->roi.SetState(doc_->bShowVoi, doc_->bShowVoi > 0, nullptr, nullptr);
            win->fMaxRotationStep = doc_->fRotStep2D3D;
        }
        if (win->isVisible()) win->repaint();
    }
}

void CTarvelView::UpdateColorScales(int redraw) {
    if (!Ready() || (doc_->iViewMode != 1 && !doc_->bVolumeLoaded)) return;
    int valid = 0;
    float scale = 1, offset = 0;
    if (doc_->iImageUnit == 1)
        valid = doc_->GetAttenuationScale(&scale, &offset);
    else if (doc_->iImageUnit == 2)
        valid = doc_->GetHounsfieldScale(&scale, &offset);
    // Falls back to the identity, value * 1 + 0, when no unit is chosen or its scale cannot be
    // had, so a partly written pair is not used.
    if (!valid) {
        scale = 1;
        offset = 0;
    }
    AnnotationSettings& a = doc_->annotSettings;
    if (a.nPaneMode == 1 || a.bViewAnnotation || a.b2DAnnotation) {
        std::string texts[4];
        const int markers = a.iColorBarOption == 0 || a.iColorBarOption == 2;
        const bool written =
            doc_->FormatUnitRange(texts[0], texts[1], texts[2], texts[3], markers) != 0;
        char* fields[4] = {a.szBarLow, a.szBarHigh, a.szBarLow2, a.szBarHigh2};
        // The text is cut to 15 characters to leave room for the terminating zero in 16 bytes. If
        // the range could not be formatted, the four fields are emptied so that old labels do not
        // linger.
        for (int i = 0; i < 4; ++i) {
            // Each field holds 15 characters and its end.
            const std::string text = written ? texts[i].substr(0, 15) : std::string();
            std::snprintf(fields[i], 16, "%s", text.c_str());
        }
    }
    if (doc_->iViewMode == 1) {
        windows_[kWin2D]->SetUnitConversion(valid, scale, offset);
        if (redraw) windows_[kWin2D]->repaint();
    } else {
        for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal}) {
            windows_[w]->SetUnitConversion(valid, scale, offset);
            if (redraw) windows_[w]->repaint();
        }
        if (redraw) windows_[kWinAnnotation]->repaint();
    }
    SetPane(3, "");
}

// Disabling with any nonzero showWait or reason sets bWaitCursor to 1; with all of them zero it
// stays 0. Enabling clears it and removes the cursors from all five windows, while the busy mode
// goes to the three plane windows.
void CTarvelView::EnableInput(int enable, int showWait, int reason1, int reason2, int reason3) {
    if (enable) {
        bWaitCursor = 0;
        for (CImageWinEx* w : windows_) w->unsetCursor();
    } else {
        bWaitCursor = showWait || reason1 || reason2 || reason3 ? 1 : 0;
    }
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal})
        windows_[w]->SetBusyMode(enable, showWait, reason1, reason2, reason3);
    // Sets the hand mode again, because the cursors were unset above.
    if (enable && iHandMode) SetHandMode(iHandMode);
}
