/*
 * Lets a test run the document and read back what it asked of its surroundings. A call that gives
 * an order writes its name and arguments to the shared log through Record. A call that wants an
 * answer gets it from public members the test filled beforehand, or a fixed success value. Some
 * plain queries leave no log entry, so a log comparison does not show that they happened. Entries
 * from different objects stand in the order of the calls, and the text names the method but not
 * the object.
 */
#include "tests/support/RecordingDocumentFrame.h"

namespace tq::test {

namespace {
// CallText formats numbers with std::to_string, which takes no scoped enum, so the log holds the
// numeric value of the enumerator. Renumbering the enum changes the texts that tests expect.
int Number(ImageWindowId window) { return static_cast<int>(window); }
int Number(ControlBar bar) { return static_cast<int>(bar); }
}  // namespace

// Gives null for a window the test did not register, and leaves no log entry either way. The
// lookup uses find, so asking does not add an empty entry to the map.
ImageWindowModel* RecordingView::ImageWindow(ImageWindowId window) {
    const auto found = windows.find(window);
    return found == windows.end() ? nullptr : found->second;
}
void RecordingView::RedrawWindow(ImageWindowId window) { Record("RedrawWindow", Number(window)); }
// The view's entry is Invalidate(1) or Invalidate(0). The navigation panel and the slice view
// write Invalidate() without an argument, so only those two look alike in the log.
void RecordingView::Invalidate(bool erase) { Record("Invalidate", erase ? 1 : 0); }
void RecordingView::LayoutWindows(int fit) { Record("LayoutWindows", fit); }
void RecordingView::UpdateWindowVisibility(int redraw) { Record("UpdateWindowVisibility", redraw); }
void RecordingView::RefreshAll() { Record("RefreshAll"); }
void RecordingView::ClearWindows(int hideProfile) { Record("ClearWindows", hideProfile); }
void RecordingView::UpdateColorScales(int redraw) { Record("UpdateColorScales", redraw); }
void RecordingView::ApplyDisplayOptions() { Record("ApplyDisplayOptions"); }
void RecordingView::EnableInput(int enable, int showWait, int reason1, int reason2, int reason3) {
    Record("EnableInput", enable, showWait, reason1, reason2, reason3);
}
void RecordingView::ShowRoiStatus(int which) { Record("ShowRoiStatus", which); }
void RecordingView::UpdateRoiWindows(int x0, int x1, int y0, int y1, int z0, int z1) {
    Record("UpdateRoiWindows", x0, x1, y0, y1, z0, z1);
}
void RecordingView::CancelTracking(ImageWindowId window) {
    Record("CancelTracking", Number(window));
}

void RecordingView::UpdateImageView(int x, int y, int z) { Record("UpdateImageView", x, y, z); }

// The slice view logs its SetBusy with the same text, so in a log that holds both only the
// position tells them apart.
void RecordingNavigationPanel::SetBusy(int busy) { Record("SetBusy", busy); }
void RecordingNavigationPanel::SetPosition(int mode, int x, int y, int z, int bin, int load) {
    Record("SetPosition", mode, x, y, z, bin, load);
}
void RecordingNavigationPanel::UpdateRangeText() { Record("UpdateRangeText"); }
void RecordingNavigationPanel::UpdateNavImage() { Record("UpdateNavImage"); }
void RecordingNavigationPanel::QuickNavigate(int field) { Record("QuickNavigate", field); }
void RecordingNavigationPanel::Invalidate() { Record("Invalidate"); }
void RecordingNavigationPanel::ResetImageWindow() { Record("ResetImageWindow"); }
// Both markers are handed out even when the result is false, so a caller has to go by the return
// value. With the default members it gets false together with 0 and 255.
bool RecordingNavigationPanel::ColorScaleMarkers(int& lower, int& upper) {
    Record("ColorScaleMarkers");
    lower = lowerMarker;
    upper = upperMarker;
    return markersActive;
}

void RecordingSliceView::SetVolume(int width, int height, uint16_t slices, float voxelX,
                                   float voxelY, float voxelZ) {
    // std::to_string writes floats with six decimals, so a voxel size of 0.5 is expected as
    // 0.500000. The uint16_t is promoted to int and prints as a plain number.
    Record("SetVolume", width, height, slices, voxelX, voxelY, voxelZ);
}
void RecordingSliceView::ResetScene(int whole) { Record("ResetScene", whole); }
void RecordingSliceView::SetBusy(int busy) { Record("SetBusy", busy); }
void RecordingSliceView::SetSlicePositions(uint16_t x, uint16_t y, uint16_t z, float pixelX,
                                           float pixelY, float pixelZ) {
    Record("SetSlicePositions", x, y, z, pixelX, pixelY, pixelZ);
}
// Records which bitmaps came: 1 for each one given.
int RecordingSliceView::SetTexturesFromDibs(const CDib* xy, const CDib* xz, const CDib* zy,
                                            int recreate, int redraw) {
    // Addresses would differ between runs, and std::to_string does not take them, so each pointer
    // is reduced to whether it is null. With only the first bitmap given and both flags 1 the
    // entry is SetTexturesFromDibs(1, 0, 0, 1, 1).
    Record("SetTexturesFromDibs", xy != nullptr, xz != nullptr, zy != nullptr, recreate, redraw);
    // Success is reported even when all three bitmaps are null.
    return 1;
}
void RecordingSliceView::SetBackground(uint32_t colour) { Record("SetBackground", colour); }
void RecordingSliceView::AttachActiveView() { Record("AttachActiveView"); }
void RecordingSliceView::Invalidate() { Record("Invalidate"); }

void RecordingRegistration2D::GetDisplayRangeText(std::string& low, std::string& high,
                                                  std::string& low2, std::string& high2,
                                                  int useMarkers) {
    // The suffix exists only in the log text. It separates this entry from the one of the 3D
    // panel, which answers the same method name; OnReset is marked in the same way, while
    // SetStopFlag and GetTitle are not.
    Record("GetDisplayRangeText2D", useMarkers);
    rangeTexts.CopyTo(low, high, low2, high2);
}
void RecordingRegistration2D::SetStopFlag(int value) { Record("SetStopFlag", value); }
void RecordingRegistration2D::ClearAll() { Record("ClearAll"); }
int RecordingRegistration2D::GetTitle(std::string& name, int flag) {
    Record("GetTitle", flag);
    // Written before the check, so an empty title also wipes what the caller had in name, and the
    // result is then 0.
    name = title;
    return title.empty() ? 0 : 1;
}
int RecordingRegistration2D::DisplayImage(std::string& message, int mode, int a, int b) {
    Record("DisplayImage", mode, a, b);
    // An emptied message together with the result 1 means success, and old text in the caller's
    // string cannot be taken for an error.
    message.clear();
    return 1;
}
void RecordingRegistration2D::UpdateViewRoi(int redraw) { Record("UpdateViewRoi", redraw); }
// Answers without a log entry, so a document that asks repeatedly does not change the log a test
// compares.
int RecordingRegistration2D::RunningRegistrations() { return running; }
void RecordingRegistration2D::AddTransform(float angle, float dx, float dy) {
    Record("AddTransform", angle, dx, dy);
}
void RecordingRegistration2D::OnReset() { Record("OnReset2D"); }

void RecordingRegistration3D::GetDisplayRangeText(std::string& low, std::string& high,
                                                  std::string& low2, std::string& high2,
                                                  int useMarkers) {
    Record("GetDisplayRangeText3D", useMarkers);
    rangeTexts.CopyTo(low, high, low2, high2);
}
void RecordingRegistration3D::SetStopFlag(int value) { Record("SetStopFlag", value); }
void RecordingRegistration3D::ResetState() { Record("ResetState"); }
int RecordingRegistration3D::GetTitle(std::string& name, int& digits, int flag) {
    Record("GetTitle", flag);
    name = title;
    // Set to 4 in every case, also when the title is empty and the result is 0.
    digits = 4;
    return title.empty() ? 0 : 1;
}
bool RecordingRegistration3D::UpdateViews(int a, int b, int c, int d, int e) {
    Record("UpdateViews", a, b, c, d, e);
    // The same member answers ImagesLoaded, so a test cannot let one of the two succeed and the
    // other fail.
    return loaded;
}
bool RecordingRegistration3D::SaveRegistration(std::string& message, int transformOption,
                                               int voiOption, const char* voiFile,
                                               int showVoiFailure) {
    // Building a std::string from a null pointer is undefined, so a null voiFile is logged as
    // empty text. Null and an empty name therefore look the same in the log.
    Record("SaveRegistration", transformOption, voiOption, voiFile ? voiFile : "", showVoiFailure);
    message.clear();
    return true;
}
void RecordingRegistration3D::LoadTransformAndVoi(std::string& message, int transformOption,
                                                  int voiOption, int ask) {
    Record("LoadTransformAndVoi", transformOption, voiOption, ask);
    // There is no return value, so the emptied message is all the caller learns about the outcome.
    message.clear();
}
void RecordingRegistration3D::RedrawMainView(int redraw) { Record("RedrawMainView", redraw); }
int RecordingRegistration3D::RunningRegistrations() { return running; }
void RecordingRegistration3D::ApplyManualTransform(int view, float angle, float dx, float dy) {
    Record("ApplyManualTransform", view, angle, dx, dy);
}
void RecordingRegistration3D::OnReset() { Record("OnReset3D"); }
void RecordingRegistration3D::SetViewOption(int option) { Record("SetViewOption", option); }
void RecordingRegistration3D::RetrieveViews(std::string& message, int x, int y, int z, int a, int b,
                                            int c) {
    // The message is logged as it arrives and left unchanged, unlike in the other calls here that
    // take one, which clear it.
    Record("RetrieveViews", message, x, y, z, a, b, c);
}

void RecordingGatingPanel::ResetCurves(bool freeCurves, bool keepConstraint,
                                       bool updateControls) {
    // The flags go in as bool and are promoted to int inside std::to_string, so they appear as 1
    // and 0 just like the ones converted by hand elsewhere.
    Record("ResetCurves", freeCurves, keepConstraint, updateControls);
}
bool RecordingGatingPanel::UpdateStepDisplay(int mode, bool resetRange, bool navigate) {
    Record("UpdateStepDisplay", mode, resetRange, navigate);
    return true;
}
int RecordingGatingPanel::AttachRoiTrack(GatingRoiTrack* track) {
    // The track is neither kept nor read. The log and the result both tell only whether one was
    // given: 1 for a track, 0 for null.
    Record("AttachRoiTrack", track != nullptr);
    return track != nullptr ? 1 : 0;
}
void RecordingGatingPanel::SetState(int state) { Record("SetState", state); }
bool RecordingGatingPanel::SetGateDivisions(int count, const float* divisions) {
    // The count is logged as given, but the divisions themselves are not read, so a test sees that
    // an array came and not what was in it.
    Record("SetGateDivisions", count, divisions != nullptr);
    return true;
}
bool RecordingGatingPanel::SetRoiType(int type, bool ask, bool selectInList) {
    Record("SetRoiType", type, ask, selectInList);
    return true;
}
void RecordingGatingPanel::SetDisplayChecks(int rotationSteps, int lockRange, int gateStatistics) {
    Record("SetDisplayChecks", rotationSteps, lockRange, gateStatistics);
}
void RecordingGatingPanel::UpdateControls() { Record("UpdateControls"); }
void RecordingGatingPanel::SetCurrentProjection(int projection) {
    Record("SetCurrentProjection", projection);
}

void RecordingDistancePanel::UpdatePointList(int row) { Record("UpdatePointList", row); }
void RecordingDistancePanel::GoToPoint(int index) { Record("GoToPoint", index); }
// The file is not opened, and replace has no influence on the result: the caller gets the count
// the test put into pointsAfterLoad.
int RecordingDistancePanel::LoadPointList(int replace, const std::string& file) {
    Record("LoadPointList", replace, file);
    return pointsAfterLoad;
}

// Uses a count of its own, so a test can let the file hold 3 points while the list has 8 after
// loading.
int RecordingDistancePanel::ReadPointListFile(std::string& message, const std::string& file) {
    Record("ReadPointListFile", file);
    message.clear();
    return pointsInFile;
}

void RecordingOverlayDialog::SetPrimary(const std::string& path, uint16_t low, uint16_t high,
                                        uint32_t colour) {
    // What is set here does not come back from PrimaryPath, which answers from the member the test
    // filled. The dialog can thus return other choices than those it was opened with; the channels
    // work the same way.
    Record("SetPrimary", path, low, high, colour);
}
void RecordingOverlayDialog::SetChannel(int index, const std::string& file, uint16_t low,
                                        uint16_t high, uint32_t colour, const std::string& label) {
    Record("SetChannel", index, file, low, high, colour, label);
}
void RecordingOverlayDialog::SetChannelCount(int count) { Record("SetChannelCount", count); }
void RecordingOverlayDialog::SetState(const OverlaySetup& state, int load3D) {
    // Only the count and load3D reach the log, so a difference in another field of the setup
    // leaves no trace there. The cast to int fixes how the count is printed, whatever its own
    // type.
    Record("SetState", int(state.secondaryCount), load3D);
}
int RecordingOverlayDialog::DoModal() {
    Record("DoModal");
    // Returns at once, so the test has to decide before the call whether the dialog is accepted or
    // cancelled.
    return result;
}
OverlaySetup RecordingOverlayDialog::Setup() { return setup; }
std::string RecordingOverlayDialog::PrimaryPath() { return primaryPath; }
std::string RecordingOverlayDialog::ChannelName(int index) {
    // The arrays have 8 slots. An index of -1 or 8 gives empty text instead of reading outside
    // them.
    return index >= 0 && index < 8 ? names[index] : "";
}
std::string RecordingOverlayDialog::ChannelLabel(int index) {
    return index >= 0 && index < 8 ? labels[index] : "";
}
uint32_t RecordingOverlayDialog::ChannelColour(int index) {
    // Outside 0 to 7 the answer is 0, which is also what an unset slot holds.
    return index >= 0 && index < 8 ? colours[index] : 0;
}
int RecordingOverlayDialog::Choose3D() { return choose3D; }
int RecordingOverlayDialog::ShownSlice() { return shownSlice; }

// The Recorder base is built before the member log. That works because it only binds a reference;
// nothing may be recorded until the members exist, which is the case once this body runs.
RecordingFrame::RecordingFrame() : Recorder(log) { profileCurves.curves.emplace_back(0, "", ""); }

void RecordingFrame::SetFrameTitle(const std::string& title) { Record("SetFrameTitle", title); }
void RecordingFrame::ShowLinkStatus() { Record("ShowLinkStatus"); }
void RecordingFrame::BroadcastLinkState() { Record("BroadcastLinkState"); }
void RecordingFrame::SetPaneText(int pane, const std::string& text, bool update) {
    Record("SetPaneText", pane, text, update ? 1 : 0);
}
void RecordingFrame::SetShiftValues(float x, float y) { Record("SetShiftValues", x, y); }
void RecordingFrame::ShowShiftStatus() { Record("ShowShiftStatus"); }
void RecordingFrame::SetScaleBarPane(float zoom, float pixelSize, int noScale) {
    Record("SetScaleBarPane", zoom, pixelSize, noScale);
}
void RecordingFrame::DragAcceptFiles(bool accept) { Record("DragAcceptFiles", accept ? 1 : 0); }
bool RecordingFrame::IsBarVisible(ControlBar bar) {
    // A bar without an entry counts as hidden. With operator[] the question itself would add the
    // bar to the map.
    const auto found = barsVisible.find(bar);
    return found != barsVisible.end() && found->second;
}
void RecordingFrame::ShowControlBar(ControlBar bar, bool show) {
    Record("ShowControlBar", Number(bar), show ? 1 : 0);
    // Keeps the order beside the log, so a later IsBarVisible agrees with it. A test can also fill
    // the map before it starts.
    barsVisible[bar] = show;
}
void RecordingFrame::EnablePanels(bool enable) { Record("EnablePanels", enable ? 1 : 0); }
void RecordingFrame::StartAnimation() { Record("StartAnimation"); }
void RecordingFrame::StopAnimation(int milliseconds) { Record("StopAnimation", milliseconds); }
bool RecordingFrame::Clear2DRegistration(int ask) {
    Record("Clear2DRegistration", ask);
    // The answer is always yes, but nothing is cleared: title, running count and loaded flag of
    // the panel stay as the test set them.
    return true;
}
bool RecordingFrame::Clear3DRegistration(int ask) {
    Record("Clear3DRegistration", ask);
    return true;
}
int RecordingFrame::OpenDataset(const std::string& path, int digits) {
    Record("OpenDataset", path, digits);
    // No dataset is loaded here; whatever the path, the caller gets openResult.
    return openResult;
}

void RecordingFrame::RedrawProfile() { Record("RedrawProfile"); }
void RecordingFrame::SetProfileLengthText(const std::string& text) {
    Record("SetProfileLengthText", text);
}

}  // namespace tq::test
