/*
 * Gives a test a complete frame in one object, with its view, panels and dialog wired to a single
 * log. Each recording class derives publicly from an interface the document calls and privately
 * from Recorder, which holds a reference to that log. The document reaches the panels through the
 * frame's getters, and these return pointers a test can redirect. Simple queries are answered here
 * from public members and leave no log entry. A test sets the members first, runs the document,
 * and then compares the log and any members the document could write to.
 */
#pragma once
// Recording stand-ins of the frame, view, panels and overlay dialog the document calls. Each
// call is logged with its arguments, in order, into one shared log ("UpdateColorScales(1)");
// results are what the test sets in the public members.
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "display/engine/CCurveSet.h"
#include "display/engine/AnnotationSettings.h"

namespace tq::test {

using CallLog = std::vector<std::string>;

// Joins the arguments of a call into "Name(a, b, c)".
template <typename... Args>
std::string CallText(const char* name, const Args&... args) {
    // Without arguments nothing is added between the brackets, so RefreshAll is logged as
    // RefreshAll().
    std::string text = std::string(name) + "(";
    // Empty for the first value and a comma from then on, so no comma stands before the first
    // argument or after the last.
    const char* separator = "";
    auto add = [&](const auto& value) {
        text += separator;
        // Whatever converts to std::string is taken as text, which includes literals and char
        // pointers. Other values must suit std::to_string, so callers turn pointers into a null
        // check and enums into numbers first.
        if constexpr (std::is_convertible_v<decltype(value), std::string>)
            text += std::string(value);
        else
            text += std::to_string(value);
        separator = ", ";
    };
    (add(args), ...);
    (void)add;
    return text + ")";
}

// Holds the log by reference, so the log has to outlive the recorder, and a copied recorder goes
// on writing to the same log.
class Recorder {
public:
    // Only binds the reference and does not touch the vector, which is why RecordingFrame may pass
    // a member that has not been built yet.
    explicit Recorder(CallLog& log) : log_(log) {}

protected:
    template <typename... Args>
    void Record(const char* name, const Args&... args) {
        // Entries are only ever appended. A test that is interested in later calls alone has to
        // clear the log in between.
        log_.push_back(CallText(name, args...));
    }

private:
    CallLog& log_;
};

// Recorder is a private base, because a class inherits privately when no access word is given.
// Tests can use the view but not Record, and the inherited constructor takes the log.
class RecordingView : public DocumentView, Recorder {
public:
    using Recorder::Recorder;
    // The pointers are not owned and must stay valid while the document uses them. A window
    // without an entry is answered with null.
    std::map<ImageWindowId, ImageWindowModel*> windows;

    ImageWindowModel* ImageWindow(ImageWindowId window) override;
    void RedrawWindow(ImageWindowId window) override;
    void Invalidate(bool erase) override;
    void LayoutWindows(int fit) override;
    void UpdateWindowVisibility(int redraw) override;
    void RefreshAll() override;
    void ClearWindows(int hideProfile) override;
    void UpdateColorScales(int redraw) override;
    void ApplyDisplayOptions() override;
    void EnableInput(int enable, int showWait, int reason1, int reason2, int reason3) override;
    void ShowRoiStatus(int which) override;
    void UpdateRoiWindows(int x0, int x1, int y0, int y1, int z0, int z1) override;
    void CancelTracking(ImageWindowId window) override;
    void UpdateImageView(int x, int y, int z) override;
};

class RecordingNavigationPanel : public NavigationPanel, Recorder {
public:
    using Recorder::Recorder;
    bool markersActive = false;
    int lowerMarker = 0;
    int upperMarker = 255;

    void SetBusy(int busy) override;
    void SetPosition(int mode, int x, int y, int z, int bin, int load) override;
    void UpdateRangeText() override;
    void UpdateNavImage() override;
    void QuickNavigate(int field) override;
    void Invalidate() override;
    void ResetImageWindow() override;
    bool ColorScaleMarkers(int& lower, int& upper) override;
    // Not owned, and null until a test supplies one, so by default the document meets a panel
    // without a colour scale. The same goes for the navigation image below.
    CColorScale* colorScale = nullptr;
    CColorScale* ColorScale() override { return colorScale; }
    ImageWindowModel* navigationImage = nullptr;
    ImageWindowModel* NavigationImage() override { return navigationImage; }
};

// Has nothing to preset: its one call with a result, SetTexturesFromDibs, gives 1 each time, and
// the others only log.
class RecordingSliceView : public SliceView3D, Recorder {
public:
    using Recorder::Recorder;

    void SetVolume(int width, int height, uint16_t slices, float voxelX, float voxelY,
                   float voxelZ) override;
    void ResetScene(int whole) override;
    void SetBusy(int busy) override;
    void SetSlicePositions(uint16_t x, uint16_t y, uint16_t z, float pixelX, float pixelY,
                           float pixelZ) override;
    int SetTexturesFromDibs(const CDib* xy, const CDib* xz, const CDib* zy, int recreate,
                            int redraw) override;
    void SetBackground(uint32_t colour) override;
    void AttachActiveView() override;
    void Invalidate() override;
};

// The texts both registration panels answer GetDisplayRangeText with.
struct RangeTexts {
    std::string low, high, low2, high2;

    // Overwrites all four strings, so a panel whose texts were not prepared blanks what the caller
    // held.
    void CopyTo(std::string& a, std::string& b, std::string& c, std::string& d) const {
        a = low;
        b = high;
        c = low2;
        d = high2;
    }
};

class RecordingRegistration2D : public RegistrationPanel2D, Recorder {
public:
    using Recorder::Recorder;
    RangeTexts rangeTexts;
    std::string title;
    // Nothing in this class changes the count. A test that plays the end of a registration has to
    // lower it itself.
    int running = 0;
    bool loaded = false;

    void GetDisplayRangeText(std::string& low, std::string& high, std::string& low2,
                             std::string& high2, int useMarkers) override;
    void SetStopFlag(int value) override;
    void ClearAll() override;
    int GetTitle(std::string& name, int flag) override;
    int DisplayImage(std::string& message, int mode, int a, int b) override;
    void UpdateViewRoi(int redraw) override;
    int RunningRegistrations() override;
    bool ImagesLoaded() override { return loaded; }
    void AddTransform(float angle, float dx, float dy) override;
    void OnReset() override;

    // The display selection and the image file names the annotation reads.
    RegDisplaySelection selection{};
    CColorScale* colorScale = nullptr;
    std::string targetFile, referenceFile;
    RegDisplaySelection* DisplaySelection() override { return &selection; }
    CColorScale* ColorScale() override { return colorScale; }
    // Writes both strings in any case, with empty text for a name the test did not set, and leaves
    // no log entry.
    void ImageFileNames(std::string& target, std::string& reference) override {
        target = targetFile;
        reference = referenceFile;
    }
    // The shift commands keep no offset, so the order and number of entries in the log are the
    // only trace of a movement.
    void OnShiftLeft() override { Record("OnShiftLeft"); }
    void OnShiftRight() override { Record("OnShiftRight"); }
    void OnShiftUp() override { Record("OnShiftUp"); }
    void OnShiftDown() override { Record("OnShiftDown"); }
};

class RecordingRegistration3D : public RegistrationPanel3D, Recorder {
public:
    using Recorder::Recorder;
    RangeTexts rangeTexts;
    std::string title;
    int running = 0;
    // Decides the result of UpdateViews as well as the answer of ImagesLoaded. The 2D panel has a
    // flag of its own, so a test can load one side and not the other.
    bool loaded = false;

    void GetDisplayRangeText(std::string& low, std::string& high, std::string& low2,
                             std::string& high2, int useMarkers) override;
    void SetStopFlag(int value) override;
    void ResetState() override;
    int GetTitle(std::string& name, int& digits, int flag) override;
    bool UpdateViews(int a, int b, int c, int d, int e) override;
    void RedrawMainView(int redraw) override;
    int RunningRegistrations() override;
    bool ImagesLoaded() override { return loaded; }
    void ApplyManualTransform(int view, float angle, float dx, float dy) override;
    void OnReset() override;
    void RetrieveViews(std::string& message, int x, int y, int z, int a, int b, int c) override;
    void SetViewOption(int option) override;
    bool SaveRegistration(std::string& message, int transformOption, int voiOption,
                          const char* voiFile, int showVoiFailure) override;
    void LoadTransformAndVoi(std::string& message, int transformOption, int voiOption,
                             int ask) override;

    // The display selection, colour scales and dataset records the annotation reads.
    RegDisplaySelection selection{};
    CColorScale* colorScale = nullptr;
    CColorScale2D* twoDColorScale = nullptr;
    // Independent of the pointer above: the scale can be reported active while there is none, so a
    // test that wants a usable one sets both.
    bool twoDActive = false;
    // Index 0 is the target and index 1 the reference, in the order DatasetRecords hands them out.
    // All four pointers start null and are not owned.
    AcqInfo* acq[2] = {};
    RecInfo* rec[2] = {};
    RegDisplaySelection* DisplaySelection() override { return &selection; }
    CColorScale* ColorScale() override { return colorScale; }
    CColorScale2D* TwoDColorScale() override { return twoDColorScale; }
    bool TwoDColorScaleActive() override { return twoDActive; }
    void DatasetRecords(AcqInfo*& targetAcq, RecInfo*& targetRec, AcqInfo*& referenceAcq,
                        RecInfo*& referenceRec) override {
        // The caller receives the test's own records, not copies, so what it writes to them is
        // visible in the test.
        targetAcq = acq[0];
        targetRec = rec[0];
        referenceAcq = acq[1];
        referenceRec = rec[1];
    }
    void OnShiftXLeft() override { Record("OnShiftXLeft"); }
    void OnShiftXRight() override { Record("OnShiftXRight"); }
    void OnShiftYUp() override { Record("OnShiftYUp"); }
    void OnShiftYDown() override { Record("OnShiftYDown"); }
    void OnShiftZUp() override { Record("OnShiftZUp"); }
    void OnShiftZDown() override { Record("OnShiftZDown"); }
};

class RecordingGatingPanel : public GatingPanel, Recorder {
public:
    using Recorder::Recorder;
    void ResetCurves(bool freeCurves, bool keepConstraint, bool updateControls) override;
    // Only a test changes this. Calls such as SetState or UpdateStepDisplay are logged and do not
    // switch the mode.
    bool curveMode = false;
    bool CurveMode() override { return curveMode; }
    bool UpdateStepDisplay(int mode, bool resetRange, bool navigate) override;
    void UpdateControls() override;
    void SetCurrentProjection(int projection) override;
    // Stays 0 whatever SetCurrentProjection was given; the requested projection is found in the
    // log alone. CurveState relates to SetState in the same way.
    int CurrentProjection() override { return 0; }
    int AttachRoiTrack(GatingRoiTrack* track) override;
    void SetState(int state) override;
    int CurveState() override { return 0; }
    bool SetGateDivisions(int count, const float* divisions) override;
    bool SetRoiType(int type, bool ask, bool selectInList) override;
    void SetDisplayChecks(int rotationSteps, int lockRange, int gateStatistics) override;
    void DisplayChecks(int& rotationSteps, int& lockRange, int& gateStatistics) override {
        // The checks come back as 0 even after SetDisplayChecks(1, 1, 1), because that call is
        // logged and not remembered.
        rotationSteps = lockRange = gateStatistics = 0;
    }
};

class RecordingDistancePanel : public DistancePanel, Recorder {
public:
    using Recorder::Recorder;
    // Starts at 0 like pointsInFile, so a load yields no points until the test raises the count.
    int pointsAfterLoad = 0;
    int pointsInFile = 0;

    void UpdatePointList(int row) override;
    void GoToPoint(int index) override;
    int LoadPointList(int replace, const std::string& file) override;
    int ReadPointListFile(std::string& message, const std::string& file) override;
};

class RecordingOverlayDialog : public OverlayDialog, Recorder {
public:
    using Recorder::Recorder;
    // Cancelling is the default, so a test that wants the dialog's choices to be used has to set
    // 1, IDOK, before the document opens it.
    int result = 2;  // IDCANCEL
    OverlaySetup setup;
    std::string primaryPath;
    // Eight slots here and in the colours, matching the checks for 0 to 7 in ChannelName,
    // ChannelLabel and ChannelColour. A different size has to be carried into those checks.
    std::string names[8], labels[8];
    uint32_t colours[8] = {};
    int choose3D = 0;
    int shownSlice = 0;

    void SetPrimary(const std::string& path, uint16_t low, uint16_t high, uint32_t colour) override;
    void SetChannel(int index, const std::string& file, uint16_t low, uint16_t high,
                    uint32_t colour, const std::string& label) override;
    void SetChannelCount(int count) override;
    void SetState(const OverlaySetup& state, int load3D) override;
    int DoModal() override;
    OverlaySetup Setup() override;
    std::string PrimaryPath() override;
    std::string ChannelName(int index) override;
    std::string ChannelLabel(int index) override;
    uint32_t ChannelColour(int index) override;
    int Choose3D() override;
    int ShownSlice() override;
};

class RecordingMultiVoiPanel : public MultiVoiPanel, Recorder {
public:
    using Recorder::Recorder;
    // Starts at -1 and changes only when a test sets it.
    int currentVoi = -1;
    bool shiftAll = false;
    bool sameVoi = false;
    int CurrentVoi() override { return currentVoi; }
    bool ShiftAll() override { return shiftAll; }
    bool SameVoi() override { return sameVoi; }
    void RefreshList() override { Record("RefreshList"); }
    void SelectVoi(int voi, bool moveCrossHair) override {
        // Logs the request without moving currentVoi, and SetCurrentVoi does the same. A document
        // that asks for the current one right afterwards still gets the old number.
        Record("SelectVoi", voi, moveCrossHair ? 1 : 0);
    }
    void SetCurrentVoi(int voi) override { Record("SetCurrentVoi", voi); }
};

// The frame with every stand-in attached; a test removes one by setting its pointer to null.
class RecordingFrame : public DocumentFrame, Recorder {
public:
    RecordingFrame();

    // Has to stay ahead of the recorders below. Members are built in the order of declaration and
    // destroyed in reverse, so the log exists for as long as anything that refers to it.
    CallLog log;
    RecordingView view{log};
    RecordingNavigationPanel navigation{log};
    RecordingSliceView sliceView{log};
    RecordingRegistration2D registration2D{log};
    RecordingRegistration3D registration3D{log};
    RecordingGatingPanel gating{log};
    RecordingDistancePanel distances{log};
    RecordingOverlayDialog overlay{log};
    RecordingMultiVoiPanel multiVoi{log};

    // Each pointer aims at the recorder inside this same frame. A copied frame would still point
    // at the original's objects and log, so a frame should be passed by reference.
    DocumentView* activeView = &view;
    NavigationPanel* navigationPanel = &navigation;
    SliceView3D* sliceViewPanel = &sliceView;
    RegistrationPanel2D* registration2DPanel = &registration2D;
    RegistrationPanel3D* registration3DPanel = &registration3D;
    GatingPanel* gatingPanel = &gating;
    DistancePanel* distancePanel = &distances;
    OverlayDialog* overlayDialog = &overlay;
    MultiVoiPanel* multiVoiPanel = &multiVoi;
    // Stays null unless a test sets it, so no QWidget has to be created, which would need a
    // QApplication.
    QWidget* owner = nullptr;
    TaskbarOwner* taskbar = nullptr;
    std::map<ControlBar, bool> barsVisible;
    // The answer of OpenDataset for every path; a test changes it to play another outcome.
    int openResult = 1;
    CCurveSet profileCurves;  // one curve, as the profile panel starts
    int profileRangeOption = 0;

    // The getters read the pointer members at each call, so a panel removed in the middle of a
    // test is gone from the next call on.
    DocumentView* ActiveView() override { return activeView; }
    NavigationPanel* Navigation() override { return navigationPanel; }
    SliceView3D* SliceView() override { return sliceViewPanel; }
    RegistrationPanel2D* Registration2D() override { return registration2DPanel; }
    RegistrationPanel3D* Registration3D() override { return registration3DPanel; }
    GatingPanel* Gating() override { return gatingPanel; }
    DistancePanel* Distances() override { return distancePanel; }
    OverlayDialog* Overlay() override { return overlayDialog; }
    MultiVoiPanel* MultiVoi() override { return multiVoiPanel; }
    QWidget* OwnerWindow() override { return owner; }
    TaskbarOwner* Taskbar() override { return taskbar; }

    void SetFrameTitle(const std::string& title) override;
    void ShowLinkStatus() override;
    void BroadcastLinkState() override;
    void SetPaneText(int pane, const std::string& text, bool update) override;
    void SetShiftValues(float x, float y) override;
    void ShowShiftStatus() override;
    void SetScaleBarPane(float zoom, float pixelSize, int noScale) override;
    void DragAcceptFiles(bool accept) override;
    bool IsBarVisible(ControlBar bar) override;
    void ShowControlBar(ControlBar bar, bool show) override;
    void EnablePanels(bool enable) override;
    void StartAnimation() override;
    void StopAnimation(int milliseconds) override;
    bool Clear2DRegistration(int ask) override;
    bool Clear3DRegistration(int ask) override;
    int OpenDataset(const std::string& path, int digits) override;
    // Handed out by address and not logged, so curves the document changes are found in
    // profileCurves. Unlike the panels, the set cannot be taken away, and the answer is never
    // null.
    CCurveSet* ProfileCurveSet() override { return &profileCurves; }
    int ProfileRangeOption() override { return profileRangeOption; }
    void RedrawProfile() override;
    void SetProfileLengthText(const std::string& text) override;
};

}  // namespace tq::test
