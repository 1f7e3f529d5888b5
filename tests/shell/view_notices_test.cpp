/*
 * Sends the main view the registered messages its image windows and panels use, and checks what it
 * does in answer. The effect shows in the document's fields, in the state of the image windows, or
 * as calls in the log of the recording frame. What a message does depends on the view mode, so
 * tests set the mode before sending. LoadVolume empties the log, and tests empty it again where an
 * earlier call could pass for a new one.
 */
#include <gtest/gtest.h>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "tests/shell/view_fixture.h"

namespace {

// Returns the view's own answer, so a test can see whether the message was handled.
LRESULT Send(CTarvelView& view, uint32_t id, WPARAM w, LPARAM l) {
    return SendRegisteredMessage(&view, id, w, l);
}

}  // namespace

TEST(MainViewNotices, ImageViewNavigatesOnlyInTheVolumeModes) {
    ViewFixture f;
    f.LoadVolume();
    const int32_t xy[2] = {31, 23};
    f.doc.iViewMode = 1;
    Send(f.view, msgUpdateImageView, WParamOf(7), PointParam(xy));
    // In mode 1 the message must not even stop the animation.
    EXPECT_TRUE(f.frame.log.empty());
    f.doc.iViewMode = 2;
    EXPECT_EQ(Send(f.view, msgUpdateImageView, WParamOf(7), PointParam(xy)), 1);
    const int stop = f.IndexOf("StopAnimation(0)");
    // Needed before the comparison: a missing stop would give -1, and any logged navigation would
    // then count as later.
    ASSERT_NE(stop, -1);
    EXPECT_GT(f.IndexOf("NavigateTo(31, 23, 7, 1, 255, 1)"), stop);
}

TEST(MainViewNotices, TheDocumentsPositionArrivesAsAWindowsWould) {
    ViewFixture f;
    f.LoadVolume();
    f.doc.iViewMode = 2;
    f.view.UpdateImageView(31, 23, 7);
    EXPECT_NE(f.IndexOf("NavigateTo(31, 23, 7, 1, 255, 1)"), -1);
}

TEST(MainViewNotices, HighlightFollowsTheViewUnderTheMouse) {
    ViewFixture f;
    f.LoadVolume();
    // The last digit matches the view type of the window: 12 lights the sagittal one (2), 1 the
    // coronal one (1), and the window lit before goes dark.
    Send(f.view, msgUpdateHighlightStatus, 12, 0);
    EXPECT_EQ(f.view.Window(kWinSagittal)->bHighlighted, 1);
    EXPECT_EQ(f.view.Window(kWinTransaxial)->bHighlighted, 0);
    Send(f.view, msgUpdateHighlightStatus, 1, 0);
    EXPECT_EQ(f.view.Window(kWinCoronal)->bHighlighted, 1);
    EXPECT_EQ(f.view.Window(kWinSagittal)->bHighlighted, 0);
}

TEST(MainViewNotices, ProfileBarAndLengthText) {
    ViewFixture f;
    f.LoadVolume();
    CCurve& profile = f.frame.profileCurves.curves[0];
    // 100 pixels of 0.5 micrometres make 50 micrometres, written as 50000.0nm.
    f.view.Window(kWinTransaxial)->fPixelSize[0] = 0.5f;
    f.view.Window(kWinTransaxial)->fPixelSize[1] = 0.5f;
    profile.Allocate(100, 1);
    Send(f.view, msgUpdateCurveWindow, 0, 0);
    EXPECT_NE(f.IndexOf("ShowControlBar(2, 1)"), -1);
    EXPECT_NE(f.IndexOf("RedrawProfile()"), -1);
    EXPECT_NE(f.IndexOf("SetProfileLengthText( 50000.0nm (100pixels))"), -1);
    EXPECT_FLOAT_EQ(f.frame.profileCurves.fFixedRange[3], 255.0f);

    // Three points are too few for a profile: the bar is hidden and no length is written.
    profile.Allocate(3, 1);
    f.frame.log.clear();
    Send(f.view, msgUpdateCurveWindow, 1, 0);
    EXPECT_NE(f.IndexOf("ShowControlBar(2, 0)"), -1);
    EXPECT_TRUE(f.Calls("SetProfileLengthText").empty());

    // A left press frees the profile; 80 and above only cancel tracking.
    profile.Allocate(50, 1);
    // The tens digit tells the action and the last digit the window: 10 is a left press in window
    // 0, and 20, used in the next test, a right press there.
    Send(f.view, msgUpdateCurveWindow, 10, 0);
    EXPECT_EQ(profile.n, 0);
    profile.Allocate(50, 1);
    f.frame.log.clear();
    Send(f.view, msgUpdateCurveWindow, 85, 0);
    EXPECT_EQ(profile.n, 50);
    EXPECT_TRUE(f.frame.log.empty());
}

TEST(MainViewNotices, ARightPressWithoutTheProfileBarInTwoDimensionsEndsThe2DLine) {
    ViewFixture f;
    f.LoadVolume();
    f.doc.iViewMode = 1;
    // All four lines are started, so that the ones the notice ends stand out from those it leaves.
    for (ViewWindow w : {kWin2D, kWinTransaxial, kWinCoronal, kWinSagittal})
        f.view.Window(w)->bDrawingLine = 1;
    Send(f.view, msgUpdateCurveWindow, 20, 0);
    // The 2D window's line ends, the transaxial one (the same code in the volume modes) goes on;
    // the coronal and sagittal lines end as after every notice of another window.
    EXPECT_EQ(f.view.Window(kWin2D)->bDrawingLine, 0);
    EXPECT_EQ(f.view.Window(kWinTransaxial)->bDrawingLine, 1);
}

TEST(MainViewNotices, VoiBoxCouplingAndTexts) {
    ViewFixture f;
    f.LoadVolume();
    f.doc.iResizeX = f.doc.iResizeY = 2;
    f.SetBox();
    f.ShowMultiVoiPanel();
    // The text counts in unreduced pixels: with a resize factor of 2 in x and y, 20 x 20 at (10,
    // 20) becomes 40 x 40 at (20, 40). No factor is set for z, so 10 slices from 5 stay as they
    // are.
    EXPECT_NE(f.IndexOf("SetPaneText(2, VOI (40x40x10)@(20,40,5), 0)"), -1);
    // The sagittal window has z along its horizontal axis, hence left 5 and right 15.
    const RECT s = f.view.Window(kWinSagittal)->roi.rcBound;
    EXPECT_EQ(s.left, 5);
    EXPECT_EQ(s.right, 15);
    EXPECT_TRUE(
        f.Calls("RefreshList").empty());  // set from outside: the document's VOI stays

    // The coronal rectangle one row down: the sagittal z range moves one voxel left.
    RECT c = f.view.Window(kWinCoronal)->roi.rcBound;
    // Coronal rows run against z, so one row down lowers the range from 5..15 to 4..14. The view
    // passes this on to the sagittal rectangle, the document's VOI and the pane text.
    c.top += 1;
    c.bottom += 1;
    f.view.Window(kWinCoronal)->roi.SetRect(c);
    f.frame.log.clear();
    Send(f.view, msgUpdateRoiView, 1, 0);
    const RECT moved = f.view.Window(kWinSagittal)->roi.rcBound;
    EXPECT_EQ(moved.left, 4);
    EXPECT_EQ(moved.right, 14);
    EXPECT_NE(f.IndexOf("SelectVoi(0, 1)"), -1);
    EXPECT_EQ(f.Voi0(), (std::vector<int>{10, 20, 4, 20, 20, 10}));
    EXPECT_NE(f.IndexOf("SetPaneText(2, VOI (40x40x10)@(20,40,4), 0)"), -1);
    EXPECT_EQ(f.view.Window(kWinTransaxial)->roi.iSign, 1);

    // A point outside the volume changes nothing, not even the text.
    f.doc.iCurX = 64;
    f.frame.log.clear();
    Send(f.view, msgUpdateRoiView, 0, 0);
    EXPECT_TRUE(f.frame.log.empty());
}

TEST(MainViewNotices, ZoomByMessage) {
    ViewFixture f;
    f.LoadVolume();
    f.doc.bFitToScreen = 0;
    f.doc.iZoomPercent = 100;
    Send(f.view, msgModifyZoomAll, 0, 0);
    EXPECT_EQ(f.doc.iZoomPercent, 100);
    // Each step is worth 10 points of zoom and a negative count enlarges: 100 + 20 = 120, then 120
    // - 30 = 90.
    Send(f.view, msgModifyZoomAll, 0, -2);
    EXPECT_EQ(f.doc.iZoomPercent, 120);
    Send(f.view, msgModifyZoomAll, 0, 3);
    EXPECT_EQ(f.doc.iZoomPercent, 90);
}

TEST(MainViewNotices, RegistrationModesTakeShiftsTurnsAndPoints) {
    ViewFixture f;
    f.LoadVolume();
    f.frame.barsVisible[ControlBar::Registration2D] = true;
    f.frame.barsVisible[ControlBar::Registration3D] = true;
    f.doc.iViewMode = 4;
    // The shift passes through whole-number message parameters; -1.5 and -0.25 are expected back
    // as -1.499 and -0.249.
    const MessageParams shift = ShiftParams(0, -1.5, -0.25);
    Send(f.view, msgShiftImageView, shift.wParam, shift.lParam);
    EXPECT_NE(f.IndexOf("AddTransform(0.000000, -1.499000, -0.249000)"), -1);
    // Turns travel in thousandths: 2500 is 2.5, and -90000 below is -90. In mode 4 a second
    // parameter of 1 asks for a reset instead.
    Send(f.view, msgRotateImageView, WParamOf(2500), 0);
    EXPECT_NE(f.IndexOf("AddTransform(2.500000, 0.000000, 0.000000)"), -1);
    Send(f.view, msgRotateImageView, 0, 1);
    EXPECT_NE(f.IndexOf("OnReset2D()"), -1);

    f.doc.iViewMode = 5;
    Send(f.view, msgRotateImageView, WParamOf(-90000), 100);
    EXPECT_NE(f.IndexOf("ApplyManualTransform(1, -90.000000, 0.000000, 0.000000)"), -1);
    const int32_t xy[2] = {31, 23};
    // In mode 5 the position message fetches views for the registration, where the volume modes
    // above navigate.
    Send(f.view, msgUpdateImageView, WParamOf(7), PointParam(xy));
    EXPECT_NE(f.IndexOf("RetrieveViews(, 31, 23, 7, 0, 0, 1)"), -1);

    f.doc.iViewMode = 2;  // other modes ignore shifts
    f.frame.log.clear();
    Send(f.view, msgShiftImageView, shift.wParam, shift.lParam);
    EXPECT_TRUE(f.frame.log.empty());
}
