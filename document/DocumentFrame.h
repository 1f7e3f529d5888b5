#pragma once
// The main frame as the document calls it: the active view, the panels (each may be null until
// its subsystem exists), the owner of progress windows and boxes, the title, status bar, link
// broadcast and bars. Later issues that call the frame extend this interface rather than add a
// second one.
#include <string>

class CCurveSet;
class DocumentView;
class DistancePanel;
class GatingPanel;
class MultiVoiPanel;
class NavigationPanel;
class OverlayDialog;
class QWidget;
class RegistrationPanel2D;
class RegistrationPanel3D;
class SliceView3D;
class TaskbarOwner;

// The docking bars whose visibility the document reads or switches.
enum class ControlBar {
    ImageControl,
    Navigation3D,
    Profile,
    Registration2D,
    Registration3D,
    Distance3D,
    MultipleVoi,
    ImageBasedSorting
};

class DocumentFrame {
public:
    virtual ~DocumentFrame() = default;

    virtual DocumentView* ActiveView() = 0;
    virtual NavigationPanel* Navigation() = 0;
    virtual SliceView3D* SliceView() = 0;
    virtual RegistrationPanel2D* Registration2D() = 0;
    virtual RegistrationPanel3D* Registration3D() = 0;
    virtual GatingPanel* Gating() = 0;
    virtual DistancePanel* Distances() = 0;
    virtual OverlayDialog* Overlay() = 0;
    // The multi-VOI panel; none in a frame without it.
    virtual MultiVoiPanel* MultiVoi() { return nullptr; }
    // The window that owns the document's boxes and progress windows.
    virtual QWidget* OwnerWindow() = 0;
    virtual TaskbarOwner* Taskbar() = 0;

    // The title the link status is shown after (strFrameTitle), and the window text from it.
    virtual void SetFrameTitle(const std::string& title) = 0;
    virtual void ShowLinkStatus() = 0;
    virtual void BroadcastLinkState() = 0;
    virtual void SetPaneText(int pane, const std::string& text, bool update) = 0;
    virtual void SetShiftValues(float x, float y) = 0;
    virtual void ShowShiftStatus() = 0;
    virtual void SetScaleBarPane(float zoom, float pixelSize, int noScale) = 0;
    virtual void DragAcceptFiles(bool accept) = 0;
    virtual bool IsBarVisible(ControlBar bar) = 0;
    virtual void ShowControlBar(ControlBar bar, bool show) = 0;
    // Enables or disables the eight docking panels and the view, as a long processing task
    // starts or ends.
    virtual void EnablePanels(bool enable) = 0;
    virtual void StartAnimation() = 0;
    virtual void StopAnimation(int milliseconds) = 0;
    // True when the caller may go on: no registration session, or it was closed.
    virtual bool Clear2DRegistration(int ask) = 0;
    virtual bool Clear3DRegistration(int ask) = 0;
    virtual int OpenDataset(const std::string& path, int digits) = 0;

    // The "Profile" bar's panel, which shows the line profile of the image windows: its curve set
    // (never empty once the panel exists; null before), whether its fixed range is on, a redraw of
    // its curve window at once, and the text of its length label.
    virtual CCurveSet* ProfileCurveSet() = 0;
    virtual int ProfileRangeOption() = 0;
    virtual void RedrawProfile() = 0;
    virtual void SetProfileLengthText(const std::string& text) = 0;
};
