/*
 * Keeps a snapshot of the monitor rectangles and uses it to find a point's or window's monitor and
 * to push rectangles back inside one. Refresh() takes the snapshot from the layout in force or
 * from Qt's screens, and must run again to see a later change. Two lists result: layout_ holds the
 * full rectangles for distance tests, while in `monitors` the primary may be narrowed to its work
 * area. Lookups go through the first list and answer with an index into the second.
 */
#include "shell/CMonitorInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace {

// Points into the innermost live MonitorLayoutScope and owns nothing; null means that the real
// screens are read.
const MonitorLayout* injected = nullptr;

// QRect's right() and bottom() are the last pixels inside, so 1 is added: a screen at 0 that is
// 1920 wide has right() 1919 and becomes 1920.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// Without a running application the layout is empty, with primary 0, so callers must cope with
// having no monitors.
MonitorLayout ScreensLayout() {
    MonitorLayout layout;
    if (qGuiApp == nullptr) return layout;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        layout.monitors.push_back(ToRect(screens[i]->geometry()));
        if (screens[i] == primary) {
            layout.primary = i;
            layout.workArea = ToRect(primary->availableGeometry());
        }
    }
    return layout;
}

bool PointIn(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// The old pointer is saved before it is replaced, which is what lets scopes nest. They must end in
// reverse order, since the destructor puts back whatever was in force at construction.
MonitorLayoutScope::MonitorLayoutScope(MonitorLayout layout)
    : previous_(injected), layout_(std::move(layout)) {
    injected = &layout_;
}

MonitorLayoutScope::~MonitorLayoutScope() { injected = previous_; }

RECT WindowRect(const QWidget* window) { return ToRect(window->frameGeometry()); }

CMonitorInfo::CMonitorInfo() { Refresh(); }

void CMonitorInfo::Refresh() {
    layout_ = injected != nullptr ? *injected : ScreensLayout();
    rcWorkArea = layout_.workArea;
    monitors = layout_.monitors;
    nMonitors = static_cast<int>(monitors.size());
    iPrimary = 0;
    for (int i = 0; i < nMonitors; ++i) {
        const RECT& r = monitors[i];
        // The primary entry is found by its centre, and just that entry is swapped for the work
        // area. layout_ keeps the full rectangle, so a point on the taskbar still belongs to the
        // primary.
        if (NearestMonitor(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}) !=
            layout_.primary)
            continue;
        iPrimary = i;
        if (bWorkAreaForPrimary) monitors[i] = rcWorkArea;
        break;
    }
}

// Returns the monitor holding the point, or else the one with the smallest squared distance to its
// nearest pixel. For a monitor ending at 1920, x = 1930 gives dx = 1930 - 1919 = 11. On a tie the
// earlier monitor wins; with no monitors the primary index comes back.
int CMonitorInfo::NearestMonitor(POINT point) const {
    int best = layout_.primary;
    long long bestDistance = LLONG_MAX;
    for (int i = 0; i < static_cast<int>(layout_.monitors.size()); ++i) {
        const RECT& r = layout_.monitors[i];
        if (PointIn(r, point.x, point.y)) return i;
        const long long dx =
            point.x < r.left ? r.left - point.x : std::max(0, point.x - (r.right - 1));
        const long long dy =
            point.y < r.top ? r.top - point.y : std::max(0, point.y - (r.bottom - 1));
        const long long distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int CMonitorInfo::MonitorIndexFromPoint(POINT point) const {
    const int nearest = NearestMonitor(point);
    if (nearest < 0 || nearest >= static_cast<int>(layout_.monitors.size())) return iPrimary;
    const RECT& full = layout_.monitors[nearest];
    // Other monitors match their full rectangle here. A primary narrowed to its work area matches
    // nothing, and the fallback to iPrimary then gives the right index.
    for (int i = 0; i < nMonitors; ++i)
        if (SameRect(monitors[i], full)) return i;
    return iPrimary;
}

int CMonitorInfo::MonitorIndexOfWindow(const QWidget* window) const {
    if (window == nullptr) return -1;
    const RECT r = WindowRect(window);
    return MonitorIndexFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

const RECT& CMonitorInfo::Monitor(int index) const {
    // Static because a reference is returned: with no monitors at all the caller gets this empty
    // rectangle.
    static const RECT none{};
    if (index < 0 || index >= nMonitors) index = iPrimary;
    return index < nMonitors ? monitors[index] : none;
}

bool CMonitorInfo::IsRectInside(const RECT& rect, int index) const {
    const RECT& m = Monitor(index);
    return PointIn(m, rect.left, rect.top) && PointIn(m, rect.right, rect.bottom);
}

int CMonitorInfo::KeepRectInMonitor(RECT& rect, int index) const {
    const RECT& m = Monitor(index);
    // The right and bottom edges are tested as points, so a rectangle ending exactly on the
    // monitor's edge counts as outside.
    const bool topLeftInside = PointIn(m, rect.left, rect.top);
    const bool bottomRightInside = PointIn(m, rect.right, rect.bottom);
    if (topLeftInside && bottomRightInside) return 1;
    const int margin = kFrameMargin;
    auto shift = [&rect](int dx, int dy) {
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
    };
    if (!topLeftInside) {
        // With the monitor at 0 and margin 3, a left edge of -10 is shifted by 13 and lands on 3.
        if (rect.left - margin - m.left < 1) shift(m.left + margin - rect.left, 0);
        if (rect.top - margin - m.top < 1) shift(0, m.top + margin - rect.top);
    }
    if (bottomRightInside) return 0;
    // Works on the rectangle as already shifted: a right edge of 1930 on a monitor ending at 1920
    // gives over = 13 and ends at 1917. Coming second, this edge wins when the rectangle is wider
    // than the monitor.
    if (const int over = rect.right + margin - m.right; over > 0) shift(-over, 0);
    if (const int over = rect.bottom + margin - m.bottom; over > 0) shift(0, -over);
    return 0;
}

int CMonitorInfo::KeepWindowInMonitor(QWidget* window) const {
    if (window == nullptr) return 0;
    RECT r = WindowRect(window);
    KeepRectInMonitor(r, MonitorIndexOfWindow(window));
    // move() on a top-level window takes the frame's corner, the same corner WindowRect measures.
    window->move(r.left, r.top);
    return 0;
}

RECT CMonitorInfo::VirtualScreen() const {
    if (layout_.monitors.empty()) return RECT{};
    // Starts from a real monitor, not from zeros, so that the origin is not drawn into the bounds
    // when no monitor covers it.
    RECT all = layout_.monitors.front();
    for (const RECT& r : layout_.monitors) {
        all.left = std::min(all.left, r.left);
        all.top = std::min(all.top, r.top);
        all.right = std::max(all.right, r.right);
        all.bottom = std::max(all.bottom, r.bottom);
    }
    return all;
}
