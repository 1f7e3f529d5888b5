#pragma once
// The display monitors' rectangles, and moving a rectangle or a window so that it lies inside
// one monitor. Rectangles are screen coordinates with the right and bottom edges outside. The
// monitors come from the screens of the application, or from a layout a test puts in force.
#include <vector>

#include "platform/win_types.h"

class QWidget;

struct MonitorLayout {
    RECT workArea{};             // the primary screen without the panels of the desktop
    std::vector<RECT> monitors;  // in the order the system lists them
    int primary = 0;             // index of the primary monitor in `monitors`
};

// Makes CMonitorInfo read `layout` for its lifetime instead of the screens; scopes nest.
class MonitorLayoutScope {
public:
    explicit MonitorLayoutScope(MonitorLayout layout);
    ~MonitorLayoutScope();
    MonitorLayoutScope(const MonitorLayoutScope&) = delete;
    MonitorLayoutScope& operator=(const MonitorLayoutScope&) = delete;

private:
    const MonitorLayout* previous_;
    MonitorLayout layout_;
};

class CMonitorInfo {
public:
    // The width of a dialog-frame border, kept between a moved rectangle and the monitor edge.
    static constexpr int kFrameMargin = 3;

    CMonitorInfo();

    void Refresh();
    int GetMonitorCount() const { return nMonitors; }
    int MonitorIndexFromPoint(POINT point) const;
    // -1 for no window.
    int MonitorIndexOfWindow(const QWidget* window) const;
    // 1 when `rect` already lay inside the monitor, 0 when it was moved. An index of -1 or out
    // of range means the primary monitor.
    int KeepRectInMonitor(RECT& rect, int index) const;
    int KeepWindowInMonitor(QWidget* window) const;
    // Whether both corners of `rect` lie in the monitor (out of range: the primary).
    bool IsRectInside(const RECT& rect, int index) const;
    const RECT& Monitor(int index) const;
    // The bounding rectangle of all monitors.
    RECT VirtualScreen() const;

    RECT rcWorkArea{};
    std::vector<RECT> monitors;
    int nMonitors = 0;
    int iPrimary = 0;
    bool bWorkAreaForPrimary = true;

private:
    MonitorLayout layout_;  // the full rectangles, for the nearest-monitor rule
    int NearestMonitor(POINT point) const;
};

// A window's frame rectangle in screen coordinates, right and bottom outside.
RECT WindowRect(const QWidget* window);
