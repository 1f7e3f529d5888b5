/*
 * Checks where the frame's control bars sit, how their layout passes from one frame to the next
 * through the stored settings, and how windows are kept inside the monitors. Settings are read
 * while the frame is made, so a test writes them before it creates its FrameFixture. Tests of a
 * saved layout build one frame, destroy it so that its state is stored, and then make a second.
 * The monitor tests set up a made-up screen layout first and hold it in a scope object for the
 * length of the test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include "core/settings.h"
#include "shell/BarState.h"
#include "shell/CBarCaption.h"
#include "shell/CMonitorInfo.h"
#include "platform/qt/ScreenSize.h"
#include "tests/shell/frame_fixture.h"

namespace tq::test {
namespace {

// Bars that may float but not stay docked. The order matters: ExpectBuiltInPlacement pairs its
// sizes with these bars by index.
constexpr int kFloatOnly[] = {CMainFrame::kProfileBar, CMainFrame::kReg2DBar,
                              CMainFrame::kReg3DBar,   CMainFrame::kDistBar,
                              CMainFrame::kRoiBar,     CMainFrame::kGatingBar};

void ExpectBuiltInPlacement(CMainFrame& frame) {
    // Entry i is the size of kFloatOnly[i], so a bar added or moved there needs the same change
    // here.
    const SIZE sizes[] = {{356, 206}, {474, 604}, {474, 776}, {350, 304}, {500, 300}, {484, 524}};
    for (size_t i = 0; i < std::size(kFloatOnly); ++i) {
        CSizingControlBar* bar = frame.Bar(kFloatOnly[i]);
        EXPECT_TRUE(bar->IsFloating()) << kFloatOnly[i];
        EXPECT_EQ(bar->pos(), QPoint(20, 20)) << kFloatOnly[i];
        EXPECT_EQ(bar->size(), QSize(sizes[i].cx, sizes[i].cy)) << kFloatOnly[i];
        // sizeFloat is the size the bar returns to when it floats again, so it has to agree with
        // the actual size from the start.
        EXPECT_EQ(bar->sizeFloat.cx, sizes[i].cx);
    }
    EXPECT_EQ(frame.dockWidgetArea(frame.Bar(CMainFrame::kNavBar)), Qt::LeftDockWidgetArea);
}

TEST(BarLayout, BarsHaveTheirTitlesAndOnlyImageControlShowsAtStart) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    EXPECT_EQ(frame.objectName(), "Korvane Tarvel");
    const std::pair<int, const char*> titles[] = {{59456, "Image control"},
                                                  {59457, "Profile"},
                                                  {59458, "3D navigation"},
                                                  {59459, "3D dist"},
                                                  {59460, "2D registration"},
                                                  {59461, "3D registration"},
                                                  {59462, "Multiple Volumes Of Interest "},
                                                  {59463, "Image-based sorting"}};
    for (auto [id, title] : titles) {
        CSizingControlBar* bar = frame.Bar(id);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->objectName(), QString::number(id));
        EXPECT_EQ(bar->windowTitle(), title);
        // isHidden tells whether the bar itself was put away. It works although the frame was not
        // shown, when isVisible would be false for every bar.
        EXPECT_EQ(bar->isHidden(), id != 59456) << id;
    }
    ExpectBuiltInPlacement(frame);
}

TEST(BarLayout, AStateNamingAnUnknownBarAppliesNeitherStateNorSizes) {
    {
        FrameFixture f;
        CMainFrame& frame = f.Make();
        frame.Bar(CMainFrame::kDistBar)->move(300, 200);
        frame.DestroyWindow();
    }
    // No bar has the number 59999, and this alone must make the frame refuse the whole state,
    // including the moved bar saved above.
    WriteRegString("Tarvel", "BarState", "Bars", "59456,59457,59999");
    WriteRegInt("Tarvel", "BarState-SCBar-59459", "sizeFloatCX", 900);
    FrameFixture f;
    CMainFrame& frame = f.Make();
    ExpectBuiltInPlacement(frame);
    // The 900 written to the bar's own section is dropped together with the state, and the
    // built-in 350 stays.
    EXPECT_EQ(frame.Bar(CMainFrame::kDistBar)->sizeFloat.cx, 350);
}

TEST(BarLayout, ASavedStateComesBackWithItsSizesRaisedToTheMinimumsAndBarsHidden) {
    {
        FrameFixture f;
        CMainFrame& frame = f.Make();
        frame.show();
        frame.ShowControlBar(ControlBar::Profile, true);
        frame.Bar(CMainFrame::kDistBar)->move(300, 200);
        frame.DestroyWindow();
    }
    // A width of 10 lies below the minimum and comes back as 33. The height of 250 is large enough
    // and comes back unchanged.
    WriteRegInt("Tarvel", "BarState-SCBar-59456", "sizeVertCX", 10);
    WriteRegInt("Tarvel", "BarState-SCBar-59456", "sizeVertCY", 250);
    FrameFixture f;
    CMainFrame& frame = f.Make();
    EXPECT_TRUE(frame.Bar(CMainFrame::kProfileBar)->isHidden());
    EXPECT_FALSE(frame.Bar(CMainFrame::kNavBar)->isHidden());
    EXPECT_EQ(frame.Bar(CMainFrame::kNavBar)->sizeVert.cx, 33);
    EXPECT_EQ(frame.Bar(CMainFrame::kNavBar)->sizeVert.cy, 250);
    EXPECT_EQ(frame.Bar(CMainFrame::kDistBar)->pos(), QPoint(300, 200));
}

TEST(BarLayout, FloatingAndDockingAgainKeepsTheFloatingSize) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    frame.show();
    CSizingControlBar* nav = frame.Bar(CMainFrame::kNavBar);
    nav->setFloating(true);
    nav->resize(310, 420);
    EXPECT_EQ(nav->sizeFloat.cx, 310);
    // A floating bar has no title widget of its own. Docked, it carries its own strip, so the
    // widget has to be changed at each switch.
    EXPECT_EQ(nav->titleBarWidget(), nullptr);
    nav->setFloating(false);
    EXPECT_NE(nav->titleBarWidget(), nullptr);
    nav->setFloating(true);
    EXPECT_EQ(nav->size(), QSize(310, 420));
}

TEST(BarLayout, ProfileHiddenWhileFloatingEndsTrackingOnceEachWhateverHidesIt) {
    // The whole log is compared, so a second round of cancelling, or another order, fails as well.
    const CallLog cancelled{"CancelTracking(3)", "CancelTracking(0)", "CancelTracking(1)",
                            "CancelTracking(2)"};
    FrameFixture f;
    CMainFrame& frame = f.Make();
    f.doc.iViewMode = kView2D;
    frame.show();
    CSizingControlBar* profile = frame.Bar(CMainFrame::kProfileBar);

    profile->show();
    // Showing the bar may log calls of its own. They are cleared so that only those made by hiding
    // it are compared.
    f.log.clear();
    profile->close();  // its window's close box
    EXPECT_EQ(f.log, cancelled);

    profile->show();
    f.log.clear();
    frame.OnProfilingWindow();  // the View command
    EXPECT_TRUE(profile->isHidden());
    EXPECT_EQ(f.log, cancelled);

    // The view puts the floating bar away itself when a new line starts: that line goes on.
    profile->show();
    f.log.clear();
    frame.ShowControlBar(ControlBar::Profile, false);
    EXPECT_TRUE(profile->isHidden());
    EXPECT_EQ(f.log, CallLog{});

    profile->show();
    f.log.clear();
    frame.close();
    EXPECT_EQ(f.log, cancelled);
}

TEST(BarLayout, FloatOnlyBarsFloatAgainWhateverDocksThem) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    frame.show();
    for (int id : kFloatOnly) {
        CSizingControlBar* bar = frame.Bar(id);
        bar->show();
        bar->setFloating(false);  // what a double-click of the floating title does
        // The bar may float again only through the event loop, so pending events are run before
        // the check.
        QApplication::processEvents();
        EXPECT_TRUE(bar->IsFloating()) << id;
        EXPECT_EQ(bar->size(), QSize(bar->sizeFloat.cx, bar->sizeFloat.cy)) << id;
    }
    EXPECT_FALSE(frame.Bar(CMainFrame::kNavBar)->IsFloating());
}

TEST(BarLayout, ASavedLayoutWithAFloatOnlyBarDockedFloatsIt) {
    {
        // A layout of an earlier version, in which the "Profile" bar could dock.
        QMainWindow probe;
        // A plain QMainWindow does not know which bars may only float, so all of them can be
        // docked in it and saved that way.
        SaveBarState(probe, DockAllBars(probe));
    }
    FrameFixture f;
    CMainFrame& frame = f.Make();
    for (int id : kFloatOnly) EXPECT_TRUE(frame.Bar(id)->IsFloating()) << id;
}

TEST(BarLayout, ADockedBarRunsTheHookOnlyAfterItsOwnCloseButton) {
    struct CountingBar : CSizingControlBar {
        CountingBar() : CSizingControlBar("Docked", 1, new QWidget) {}
        int hidden = 0;
        void OnBarHidden(bool) override { ++hidden; }
    };
    QMainWindow window;
    // The window takes ownership when the bar is added, so the test does not delete it.
    auto* bar = new CountingBar;
    window.addDockWidget(Qt::LeftDockWidgetArea, bar);
    window.show();
    // Hiding a docked bar from code must not run the hook; its close button must.
    bar->hide();
    EXPECT_EQ(bar->hidden, 0);
    bar->show();
    bar->CloseByButton();
    EXPECT_EQ(bar->hidden, 1);
    EXPECT_TRUE(bar->isHidden());
}

TEST(BarLayout, TheTitleStripTurnsActiveWithTheFocusAndADoubleClickFloatsTheBar) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    frame.show();
    // A widget gets the focus only in the active window, so the frame is activated before the
    // strip is tested.
    QApplication::setActiveWindow(&frame);
    CSizingControlBar* nav = frame.Bar(CMainFrame::kNavBar);
    auto* caption = dynamic_cast<CBarCaption*>(nav->titleBarWidget());
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(caption->IsActive());
    // The field is a child of the bar's content, so its focus counts as focus inside the bar.
    auto* field = new QLineEdit(nav->widget());
    field->show();
    field->setFocus();
    EXPECT_TRUE(caption->IsActive());
    frame.centralWidget()->setFocusPolicy(Qt::StrongFocus);
    frame.centralWidget()->setFocus();
    EXPECT_FALSE(caption->IsActive());

    QTest::mouseDClick(caption, Qt::LeftButton, Qt::NoModifier, QPoint(20, 6));
    EXPECT_TRUE(nav->IsFloating());
}

TEST(Monitors, OneMonitorKeepsRectanglesInsideItsWorkArea) {
    // The layout gives the work area of the primary, then the full rectangles of the monitors,
    // then the index of the primary. The 40 rows between 1040 and 1080 belong to the taskbar.
    // CMonitorInfo has to be created after it.
    MonitorLayoutScope scope(MonitorLayout{{0, 0, 1920, 1040}, {{0, 0, 1920, 1080}}, 0});
    CMonitorInfo info;
    EXPECT_EQ(info.GetMonitorCount(), 1);
    EXPECT_EQ(info.iPrimary, 0);
    EXPECT_EQ(info.monitors[0].bottom, 1040);
    const int m = CMonitorInfo::kFrameMargin;

    // The bottom at 1070 must come up to 1040 - m. The height of 170 is kept, so the top lands at
    // 1040 - m - 170 = 870 - m. The result 0 says that the rectangle was moved, 1 that it already
    // fitted.
    RECT overTaskbar{100, 900, 500, 1070};
    EXPECT_EQ(info.KeepRectInMonitor(overTaskbar, -1), 0);
    EXPECT_EQ(overTaskbar.bottom, 1040 - m);
    EXPECT_EQ(overTaskbar.top, 870 - m);

    RECT leftOut{-50, 100, 250, 300};
    EXPECT_EQ(info.KeepRectInMonitor(leftOut, 0), 0);
    EXPECT_EQ(leftOut.left, m);

    // At 2010 wide it cannot fit into 1920. The right edge is the one put in place, and the left
    // edge stays outside.
    RECT wide{-10, 100, 2000, 300};
    info.KeepRectInMonitor(wide, 0);
    EXPECT_EQ(wide.right, 1920 - m);
    EXPECT_LT(wide.left, 0);

    RECT inside{10, 10, 200, 200};
    EXPECT_EQ(info.KeepRectInMonitor(inside, 7), 1);
    EXPECT_EQ(inside.left, 10);
    EXPECT_EQ(info.MonitorIndexOfWindow(nullptr), -1);
}

TEST(Monitors, APrimaryListedSecondHoldsTheWorkAreaAndIsFoundByTheFallback) {
    // The secondary on the left, listed first; the primary's taskbar takes its bottom 40 rows.
    MonitorLayoutScope scope(
        MonitorLayout{{0, 0, 1920, 1040}, {{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}}, 1});
    CMonitorInfo info;
    EXPECT_EQ(info.GetMonitorCount(), 2);
    EXPECT_EQ(info.iPrimary, 1);
    EXPECT_EQ(info.monitors[1].bottom, 1040);
    EXPECT_EQ(info.monitors[0].left, -1280);
    EXPECT_EQ(info.MonitorIndexFromPoint(POINT{-600, 500}), 0);
    EXPECT_EQ(info.MonitorIndexFromPoint(POINT{900, 1060}), 1);  // on the taskbar
    EXPECT_EQ(info.MonitorIndexFromPoint(POINT{5000, 500}), 1);  // nearest: the primary

    // -1 and an index out of range both mean the primary.
    for (int index : {-1, 2}) {
        RECT low{100, 1000, 300, 1100};
        EXPECT_EQ(info.KeepRectInMonitor(low, index), 0);
        EXPECT_EQ(low.bottom, 1040 - CMonitorInfo::kFrameMargin);
    }

    // A window mostly on the secondary stays there, pulled in from its bottom edge.
    QWidget window;
    // It covers x from -900 to -500, wholly on the secondary, and y from 900 to 1200, which is 176
    // rows below that monitor's end at 1024.
    window.setGeometry(-900, 900, 400, 300);
    ASSERT_EQ(info.MonitorIndexOfWindow(&window), 0);
    const RECT before = WindowRect(&window);
    EXPECT_EQ(info.KeepWindowInMonitor(&window), 0);
    const RECT after = WindowRect(&window);
    // Only the height on the screen was wrong, so the window may not move sideways.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, 1024 - CMonitorInfo::kFrameMargin);
    EXPECT_EQ(info.KeepWindowInMonitor(nullptr), 0);
}

TEST(Monitors, FloatingBarsOutsideTheFramesMonitorComeToItsAnchor) {
    // Primary on the left, the frame stored on the right one.
    MonitorLayoutScope scope(
        MonitorLayout{{0, 0, 1920, 1040}, {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}, 0});
    WriteRegInt("Tarvel", "Settings", "LeftWindowPosition", 2000);
    WriteRegInt("Tarvel", "Settings", "TopWindowPosition", 100);
    WriteRegInt("Tarvel", "Settings", "RightWindowPosition", 3000);
    WriteRegInt("Tarvel", "Settings", "BottomWindowPosition", 900);
    FrameFixture f;
    CMainFrame& frame = f.Make();
    EXPECT_EQ(frame.frameGeometry(), QRect(2000, 100, 1000, 800));
    // 2500 is the middle of the frame between 2000 and 3000, and 120 is 20 below its top at 100.
    // The bars' built-in place at (20, 20) is on the other monitor, so they are brought here.
    const QPoint anchor(2500 - 60, 120);
    for (int id : kFloatOnly) EXPECT_EQ(frame.Bar(id)->pos(), anchor) << id;
    EXPECT_FALSE(frame.Bar(CMainFrame::kNavBar)->IsFloating());
}

TEST(Monitors, TheStoredWindowRectangleIsTakenOnlyInsideTheScreensAndOneBorder) {
    MonitorLayoutScope scope(MonitorLayout{{0, 0, 1920, 1080}, {{0, 0, 1920, 1080}}, 0});
    ScreenSizeScope screen(SIZE{1920, 1080});
    int border = 0;
    {
        FrameFixture probe;
        CMainFrame& frame = probe.Make();
        border = frame.geometry().left() - frame.frameGeometry().left();
        // Where the window has no border around it, the difference is 0, and 4 is used as the
        // border.
        if (border <= 0) border = 4;
    }
    struct Case {
        int left, top, right, bottom;
        bool taken;
    };
    // The cases lie on both sides of the limit: a right edge at 1920 + border is still taken, one
    // pixel more is not. At the left and the top there is no such allowance, so -1 is refused.
    for (const Case& c :
         {Case{100, 50, 1920 + border, 1000, true}, Case{100, 50, 1921 + border, 1000, false},
          Case{-1, 50, 800, 600, false}, Case{10, 20, 800, 1080 + border, true},
          Case{10, -1, 800, 600, false},  // above the screen's top
          // Empty, turned or too small for the frame: the window would never be shown.
          Case{100, 100, 100, 600, false}, Case{100, 600, 900, 100, false},
          Case{800, 100, 100, 600, false}, Case{100, 100, 110, 108, false}}) {
        WriteRegInt("Tarvel", "Settings", "LeftWindowPosition", c.left);
        WriteRegInt("Tarvel", "Settings", "TopWindowPosition", c.top);
        WriteRegInt("Tarvel", "Settings", "RightWindowPosition", c.right);
        WriteRegInt("Tarvel", "Settings", "BottomWindowPosition", c.bottom);
        FrameFixture f;
        // When the rectangle is refused, the frame opens at 1536 x 864, four fifths of the 1920 x
        // 1080 screen set above.
        CMainFrame& frame = f.Make();
        // A taken rectangle is then kept inside the monitor, so its size tells.
        if (c.taken)
            EXPECT_EQ(frame.frameGeometry().size(), QSize(c.right - c.left, c.bottom - c.top))
                << c.right;
        else
            EXPECT_EQ(frame.size(), QSize(1536, 864)) << c.right;
    }
}

}  // namespace
}  // namespace tq::test
