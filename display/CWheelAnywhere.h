#pragma once
// Gives a mouse-wheel event to the window under the pointer when Qt delivered it to another
// window (one with the focus or the mouse grab), so that the view under the pointer zooms.
#include <memory>

class QObject;
class QThread;

class CWheelAnywhere {
public:
    CWheelAnywhere() = default;
    virtual ~CWheelAnywhere();
    CWheelAnywhere(const CWheelAnywhere&) = delete;
    CWheelAnywhere& operator=(const CWheelAnywhere&) = delete;

    // On: the calling thread's windows receive redirected wheel events. Returns whether the
    // application event filter is installed.
    bool Enable(bool on);

private:
    std::unique_ptr<QObject> pFilter;
};
