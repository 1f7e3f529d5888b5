// Zoom, fit, actual size, the hand mode that scrolls by dragging, and the navigate command.
#include <QMouseEvent>
#include <QWheelEvent>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "shell/CTarvelView.h"
#include "shell/engine/hand_mode.h"
#include "shell/engine/zoom_steps.h"

void CTarvelView::OnZoomIn() {
    if (!doc_) return;
    doc_->iZoomPercent = ZoomInPercent(doc_->iZoomPercent, doc_->nZoomStep);
    // Choosing a zoom step ends fitting to the screen; OnActualSize does the same.
    doc_->bFitToScreen = 0;
    LayoutWindows(0);
}

void CTarvelView::OnZoomOut() {
    if (!doc_) return;
    doc_->iZoomPercent = ZoomOutPercent(doc_->iZoomPercent, doc_->nZoomStep);
    doc_->bFitToScreen = 0;
    LayoutWindows(0);
}

void CTarvelView::OnFitToScreen() {
    if (!doc_) return;
    doc_->bFitToScreen = 1;
    LayoutWindows(1);
}

void CTarvelView::OnActualSize() {
    if (!doc_ || doc_->iViewMode == 0) return;
    doc_->iZoomPercent = 100;
    doc_->bFitToScreen = 0;
    LayoutWindows(0);
}

void CTarvelView::OnUpdateZoomIn(CommandState& state) {
    state.enabled = doc_ && doc_->iViewMode != 0;
}

// At 1 percent there is no smaller whole step, so the command is disabled.
void CTarvelView::OnUpdateZoomOut(CommandState& state) {
    state.enabled = doc_ && doc_->iViewMode != 0 && doc_->iZoomPercent > 1;
}

void CTarvelView::OnUpdateFitToScreen(CommandState& state) {
    state.enabled = doc_ && doc_->iViewMode != 0;
    state.checked = doc_ && doc_->bFitToScreen;
}

void CTarvelView::OnUpdateActualSize(CommandState& state) {
    // The check mark is worked out first because the enabled state depends on it: at actual size
    // the command is checked and cannot be chosen again.
    state.checked =
        doc_ && doc_->iViewMode != 0 && doc_->iZoomPercent == 100 && !doc_->bFitToScreen;
    state.enabled = doc_ && doc_->iViewMode != 0 && !state.checked;
}

void CTarvelView::OnHandMode() {
    SetHandMode(ToggledHandMode(iHandMode));
    dragging_ = false;
}

void CTarvelView::OnUpdateHandMode(CommandState& state) {
    state.enabled = doc_ && HandModeEnabled(doc_->iViewMode, doc_->bVolumeLoaded != 0,
                                            doc_->bBusy.load() != 0, doc_->bWorkerBusy.load() != 0,
                                            doc_->bFitToScreen != 0, doc_->szLayout, ClientSize());
    state.checked = iHandMode != 0;
    // This update handler also acts: when the hand mode is no longer possible, for instance after
    // a change of view mode, it is switched off here.
    if (iHandMode && !state.enabled) SetHandMode(kHandOff);
}

// The last two digits of the mode select the cursor and are passed to the windows, while iHandMode
// keeps the full number. A mode of 0 takes the windows' own cursors away, so they show that of
// their parent.
void CTarvelView::SetHandMode(int mode) {
    iHandMode = mode;
    const int k = mode % 100;
    const QCursor cursor = k == kHandOpen       ? QCursor(Qt::OpenHandCursor)
                           : k == kHandGrabbing ? QCursor(Qt::ClosedHandCursor)
                                                : QCursor(Qt::ArrowCursor);
    content_->setCursor(cursor);
    for (ViewWindow w : {kWinCoronal, kWinTransaxial, kWinSagittal, kWin2D}) {
        windows_[w]->bForwardMouse = k;
        if (k)
            windows_[w]->setCursor(cursor);
        else
            windows_[w]->unsetCursor();
    }
}

void CTarvelView::OnNavigate() {
    if (!Ready()) return;
    Frame()->StopAnimation(100);
    if (doc_->iViewMode == 1 || doc_->bVolumeLoaded)
        if (NavigationPanel* panel = Frame()->Navigation()) panel->QuickNavigate(-1);
}

void CTarvelView::OnUpdateNavigate(CommandState& state) {
    if (!Ready()) return;
    Frame()->StopAnimation(100);
    state.enabled = doc_->iViewMode == 1 || doc_->bVolumeLoaded;
}

void CTarvelView::OnLButtonDown(POINT point) {
    // Cleared before the checks, so that a refused press cannot continue an earlier drag.
    dragging_ = false;
    if (!doc_) return;
    const HandDragConditions c{
        doc_->iViewMode,         doc_->szLayout,          ClientSize(),
        doc_->bFitToScreen != 0, doc_->bBusy.load() != 0, doc_->bWorkerBusy.load() != 0};
    if (!DragMayStart(c)) return;
    const int mode = DragStartMode(iHandMode, doc_->bNoAutoHandmode != 0);
    if (mode < 0) return;
    // The press point and the scroll position at that moment stay fixed for the whole drag.
    // OnMouseMove computes each scroll position from them, so rounding does not add up from move
    // to move.
    dragStart_ = point;
    dragScroll_ = ScrollPosition();
    dragging_ = true;
    SetHandMode(mode);
}

void CTarvelView::OnMouseMove(POINT point) {
    if (iHandMode % 100 == kHandGrabbing && dragging_) {
        ScrollTo(DragScroll(dragScroll_, dragStart_, point));
        return;
    }
    // This compares the full mode, so a mode with hundreds in it does not match. The wait cursor
    // comes last and therefore wins.
    if (iHandMode == kHandOpen) content_->setCursor(Qt::OpenHandCursor);
    if (bWaitCursor) content_->setCursor(Qt::WaitCursor);
}

void CTarvelView::OnLButtonUp(POINT /*point*/) {
    dragging_ = false;
    SetHandMode(ModeAfterRelease(iHandMode));
}

// Turning the wheel away from the person gives a positive delta and zooms out; a delta of 0, as
// from a purely horizontal wheel, does nothing.
void CTarvelView::OnMouseWheel(int delta) {
    if (delta > 0)
        OnZoomOut();
    else if (delta < 0)
        OnZoomIn();
}

// The base class is not called, so the wheel zooms without also scrolling the area.
void CTarvelView::wheelEvent(QWheelEvent* event) {
    OnMouseWheel(event->angleDelta().y());
    event->accept();
}

bool CTarvelView::eventFilter(QObject* watched, QEvent* event) {
    // Presses on the content between the windows, in view client coordinates.
    if (watched == content_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The content moves while it is dragged, so its own coordinates would shift under a
            // resting mouse. Those of the viewport stay put, which the drag arithmetic relies on.
            const QPoint p = content_->mapTo(viewport(), mouse->position().toPoint());
            const POINT point{p.x(), p.y()};
            if (type == QEvent::MouseMove)
                OnMouseMove(point);
            else if (mouse->button() == Qt::LeftButton && type == QEvent::MouseButtonPress)
                OnLButtonDown(point);
            else if (mouse->button() == Qt::LeftButton)
                OnLButtonUp(point);
            // Presses, releases and moves end here, those of other buttons included. Other events,
            // such as double clicks, go on to the base class.
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}
