// The frame's bars and window on the screen: their first placement, the saved layout and
// window rectangle, monitors, and the status panes' widths.
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "shell/BarState.h"
#include "shell/CMainFrame.h"
#include "shell/CMonitorInfo.h"

namespace {

// RestoreWindowRect and SaveWindowRect must use the same section and value names, or the saved
// position is not found again.
constexpr char kSettingsSection[] = "Settings";
// The smallest outer frame a person can drag the window to (SM_CXMINTRACK x SM_CYMINTRACK).
constexpr QSize kSmallestFrame(136, 39);
// Matched by index with the floatOnly array in PlaceBars, so both must keep the same order and
// length: entry 1, 474 by 604, belongs to the 2D registration bar.
constexpr SIZE kFloatOnlySizes[] = {{356, 206}, {474, 604}, {474, 776},
                                    {350, 304}, {500, 300}, {484, 524}};

// SM_CXFRAME / SM_CYFRAME: the window manager's frame around the window, 4 pixels without one.
QSize FrameBorder(const QWidget& window) {
    // Without decoration both rectangles are equal, the differences are 0 and the default 4
    // applies. The height is measured at the bottom edge because the top one would include the
    // title bar.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    const int x = inner.left() - outer.left();
    const int y = outer.bottom() - inner.bottom();
    return QSize(x > 0 ? x : 4, y > 0 ? y : 4);
}

}  // namespace

void CMainFrame::CreateBars() {
    for (CSizingControlBar* bar : AllBars()) {
        bar->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                         QDockWidget::DockWidgetFloatable);
        // Just these two bars may dock, on the left or right; the others are allowed no area and
        // can only float.
        const bool docks = bar == &navBar_ || bar == &navGLBar_;
        bar->setAllowedAreas(docks ? Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea
                                   : Qt::NoDockWidgetArea);
    }
}

void CMainFrame::PlaceBars() {
    addDockWidget(Qt::LeftDockWidgetArea, &navBar_);
    // Splitting needs the first bar to have a place in the layout, so the navigator goes below it
    // only when that bar is shown.
    if (!navBar_.isHidden()) {
        addDockWidget(Qt::LeftDockWidgetArea, &navGLBar_);
        splitDockWidget(&navBar_, &navGLBar_, Qt::Vertical);
    } else {
        addDockWidget(Qt::BottomDockWidgetArea, &navGLBar_);
    }
    resizeDocks({&navBar_}, {navBar_.sizeVert.cx}, Qt::Horizontal);
    CSizingControlBar* floatOnly[] = {&profileBar_, &reg2DBar_, &reg3DBar_,
                                      &distBar_,    &roiBar_,   &gatingBar_};
    for (size_t i = 0; i < std::size(floatOnly); ++i) {
        CSizingControlBar* bar = floatOnly[i];
        // Each bar is first attached to the frame's layout and then floated. Moving and resizing
        // come last, when the bar is a window of its own and its position is in screen
        // coordinates.
        addDockWidget(Qt::LeftDockWidgetArea, bar);
        bar->SetSizes(kFloatOnlySizes[i]);
        bar->setFloating(true);
        bar->SetFloatOnly();
        bar->move(20, 20);
        bar->resize(kFloatOnlySizes[i].cx, kFloatOnlySizes[i].cy);
    }
}

void CMainFrame::RestoreLayout() {
    QList<int> ids;
    for (CSizingControlBar* bar : AllBars()) ids << bar->BarId();
    const QByteArray state = LoadUsableBarState(ids);
    // Without a usable saved state the placement made by PlaceBars stands, and no sizes are loaded
    // either.
    if (state.isEmpty()) return;
    for (CSizingControlBar* bar : AllBars()) bar->LoadSizes(kBarStateSection);
    restoreState(state);
    // Sizes are applied after restoreState, since that call lays out the bars itself and would
    // override them.
    for (CSizingControlBar* bar : AllBars()) {
        // A layout saved while a float-only bar was docked does not dock it.
        if (bar->FloatOnly() && !bar->IsFloating()) bar->setFloating(true);
        if (bar->IsFloating())
            bar->resize(bar->sizeFloat.cx, bar->sizeFloat.cy);
        else
            resizeDocks({bar}, {bar->sizeVert.cx}, Qt::Horizontal);
    }
}

// Saves the bars and leaves the window alone. The ids come from AllBars, as in RestoreLayout, so
// both sides describe the same set.
bool CMainFrame::DestroyWindow() {
    QList<int> ids;
    for (CSizingControlBar* bar : AllBars()) {
        bar->SaveSizes(kBarStateSection);
        ids << bar->BarId();
    }
    SaveBarState(*this, ids);
    return true;
}

void CMainFrame::RestoreWindowRect() {
    const QRect now = frameGeometry();
    // Missing values default to the present frame. Right and bottom are stored one past the last
    // pixel, since QRect::right() is left + width - 1: left 100 and width 800 give 899, stored as
    // 900, and 900 - 100 is the width again.
    const int left = ReadRegInt(kAppName, kSettingsSection, "LeftWindowPosition", now.left());
    const int top = ReadRegInt(kAppName, kSettingsSection, "TopWindowPosition", now.top());
    const int right =
        ReadRegInt(kAppName, kSettingsSection, "RightWindowPosition", now.right() + 1);
    const int bottom =
        ReadRegInt(kAppName, kSettingsSection, "BottomWindowPosition", now.bottom() + 1);
    const RECT screen = CMonitorInfo().VirtualScreen();
    const QSize border = FrameBorder(*this);
    if (left < screen.left || top < screen.top || right > screen.right + border.width() ||
        bottom > screen.bottom + border.height())
        return;
    // The stored rectangle is the window's outer frame. One smaller than the frame can be (an
    // empty or turned one from a damaged store) would leave a window that is never shown.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const QSize smallest = minimumSize().expandedTo(kSmallestFrame);
    // The subtraction is done in 64 bits because a damaged right value such as -2147483648 minus a
    // left of 100 would overflow an int.
    if (int64_t{right} - left < smallest.width() || int64_t{bottom} - top < smallest.height())
        return;
    // move() takes the outer frame's corner but resize() the inner size, so the decoration is
    // subtracted: an outer width of 800 with 16 pixels of frame gives 784.
    move(left, top);
    resize(right - left - frameExtra.width(), bottom - top - frameExtra.height());
}

void CMainFrame::KeepOnMonitor() {
    CMonitorInfo monitors;
    monitors.KeepWindowInMonitor(this);
    // With a single monitor just the main window is brought back into view; the bars are left
    // where they are.
    if (monitors.GetMonitorCount() <= 1) return;
    int index = monitors.MonitorIndexOfWindow(this);
    if (index < 0 || index >= monitors.GetMonitorCount()) index = monitors.iPrimary;
    const RECT frame = WindowRect(this);
    // Stray bars go near the top middle of the frame, but never closer than 20 to either zero
    // axis. A frame from 100 to 1100 with its top at 50 gives (540, 70).
    const QPoint anchor(std::max(20, (frame.left + frame.right) / 2 - 60),
                        std::max(20, frame.top + 20));
    for (CSizingControlBar* bar :
         {static_cast<CSizingControlBar*>(&navGLBar_), static_cast<CSizingControlBar*>(&navBar_),
          static_cast<CSizingControlBar*>(&profileBar_),
          static_cast<CSizingControlBar*>(&reg2DBar_),
          static_cast<CSizingControlBar*>(&reg3DBar_),
          static_cast<CSizingControlBar*>(&distBar_), static_cast<CSizingControlBar*>(&roiBar_),
          static_cast<CSizingControlBar*>(&gatingBar_)}) {
        const bool floatOnly = bar != &navGLBar_ && bar != &navBar_;
        // A docked bar moves with the frame and needs no check of its own.
        if (!floatOnly && !bar->IsFloating()) continue;
        if (monitors.IsRectInside(WindowRect(bar), index)) continue;
        bar->setFloating(true);
        bar->move(anchor);
    }
}

void CMainFrame::SaveWindowRect() {
    QRect r = frameGeometry();
    if (isMaximized()) {
        const QSize border = FrameBorder(*this);
        // A maximized frame is taken in by one border on every side before it is stored.
        r.adjust(border.width(), border.height(), -border.width(), -border.height());
    } else if (isMinimized()) {
        // The normal place of the client area, with the window's own frame around it.
        const QRect inner = geometry();
        r = normalGeometry().marginsAdded(QMargins(inner.left() - r.left(), inner.top() - r.top(),
                                                   r.right() - inner.right(),
                                                   r.bottom() - inner.bottom()));
    }
    WriteRegInt(kAppName, kSettingsSection, "LeftWindowPosition", r.left());
    WriteRegInt(kAppName, kSettingsSection, "TopWindowPosition", r.top());
    WriteRegInt(kAppName, kSettingsSection, "RightWindowPosition", r.right() + 1);
    WriteRegInt(kAppName, kSettingsSection, "BottomWindowPosition", r.bottom() + 1);
}

bool CMainFrame::SetPaneWidth(int pane, int delta) {
    if (pane < 1 || pane > 6) return false;
    const int width = statusBar_.PaneWidth(pane) + delta;
    // The limit is half the frame's width, held between 16 and 512: a frame of 800 allows 400, one
    // of 1200 allows 512. A change beyond it is refused and the old width stays, rather than being
    // cut to fit.
    const int limit = std::clamp(frameGeometry().width() / 2, 16, 512);
    if (width <= 0 || width > limit) return false;
    statusBar_.StorePaneWidth(pane, width);
    return true;
}

bool CMainFrame::ResetPaneWidths() {
    statusBar_.ResetPaneWidths();
    return true;
}
