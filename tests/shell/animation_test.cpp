/*
 * Sends timer events to a main frame by hand and compares the resulting images, axes, timer ids
 * and captions, so the stepping tests need not wait for a real timer. Each accepted tick goes
 * through the frame to the animation target, which records the call and writes the new image into
 * the document. The target is set and the document filled before StartAnimation. Hooks inside the
 * target let a test nest a tick, a stop or a restart within a running step. The last test covers
 * the caption, which the frame builds from its own title and the document's link and processing
 * state.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimerEvent>

#include "platform/qt/UserDialogs.h"
#include "shell/AnimationTarget.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace tq::test {
namespace {

// Shows the image it is asked for, as the document does.
struct SeriesTarget : AnimationTarget {
    // Held by reference, so the document must outlive the target.
    CTarvelDoc& doc;
    std::vector<int> images;
    std::vector<int> axes;
    // Optional hook that runs before the image is stored, so a tick nested in it still finds the
    // document at the previous image.
    std::function<void()> during;
    explicit SeriesTarget(CTarvelDoc& d) : doc(d) {}
    int UpdateImageAndTitle(int, int image, int, int, int, int) override {
        if (during) during();
        doc.iCurImage = image;
        images.push_back(image);
        return 1;
    }
    void AnimationStep(int axis, int, int, int) override { axes.push_back(axis); }
};

// A frame whose timer events can be sent by hand.
struct TickingFrame : FrameFixture {
    // The timer id is read anew at each call, so after a restart the event carries the new timer's
    // id. sendEvent delivers synchronously: the step has finished when Tick returns.
    void Tick() {
        QTimerEvent tick(frame->AnimationTimer());
        QCoreApplication::sendEvent(frame.get(), &tick);
    }
};

// A series animated forwards through a target, its timer started.
struct TickingSeries : TickingFrame {
    // The document belongs to the base class and is therefore constructed before this member binds
    // to it.
    SeriesTarget target{doc};
    CMainFrame& Start() {
        CMainFrame& made = Make();
        MakeSeries(doc);
        doc.bAnimationCyclic = 0;
        made.SetAnimationTarget(&target);
        made.StartAnimation();
        return made;
    }
};

// The period is 1000 ms divided by the speed with the fraction dropped: 1000 / 15 gives 66 and
// 1000 / 30 gives 33. The low byte of 0x100 is zero, and it gets the one-second period, not 1000 /
// 256 = 3.
TEST(Animation, PeriodFollowsTheSpeedAndZeroRunsOncePerSecond) {
    for (auto [speed, period] :
         {std::pair{15, 66}, std::pair{30, 33}, std::pair{1, 1000}, std::pair{0x100, 1000}}) {
        FrameFixture f;
        CMainFrame& frame = f.Make();
        MakeSeries(f.doc);
        f.doc.iAnimationSpeed = speed;
        frame.StartAnimation();
        EXPECT_NE(frame.AnimationTimer(), 0);
        EXPECT_EQ(frame.AnimationPeriod(), period) << speed;
        frame.StopAnimation(0);
        EXPECT_EQ(frame.AnimationTimer(), 0);
    }
}

TEST(Animation, NothingToAnimateStartsNoTimer) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    MakeSeries(f.doc, 1);
    frame.StartAnimation();
    EXPECT_EQ(frame.AnimationTimer(), 0);
}

// Starting at 8, the first tick reaches the last image, 9, and the run then goes down to 0 and up
// again. An end image is shown once per turn, not twice.
TEST(Animation, BackAndForthTurnsAtBothEndsOfTheSeries) {
    TickingFrame f;
    CMainFrame& frame = f.Make();
    MakeSeries(f.doc);
    f.doc.iCurImage = 8;
    f.doc.bAnimationCyclic = 1;
    SeriesTarget target(f.doc);
    frame.SetAnimationTarget(&target);
    frame.StartAnimation();
    for (int i = 0; i < 12; ++i) f.Tick();
    EXPECT_EQ(target.images, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}));
    // Reverse during the run turns it.
    frame.OnAnimationReverse();
    f.Tick();
    EXPECT_EQ(target.images.back(), 1);
}

// The low byte of 0x301 selects axis 1, which cannot be shown here with bShowCoronal at 0. The
// step goes to axis 0, and the stored value becomes 0x300, so the upper bits survive the fallback.
TEST(Animation, AnAxisTheDataCannotShowFallsBackToSlices) {
    TickingFrame f;
    CMainFrame& frame = f.Make();
    f.doc.iViewMode = kView3D;
    f.doc.bVolumeLoaded = 1;
    f.doc.nVolSlices = 20;
    f.doc.bShowCoronal = 0;
    f.doc.iAnimationAxis = 0x301;
    SeriesTarget target(f.doc);
    frame.SetAnimationTarget(&target);
    frame.StartAnimation();
    f.Tick();
    EXPECT_EQ(target.axes, std::vector<int>{0});
    EXPECT_EQ(f.doc.iAnimationAxis, 0x300);
}

// The nested tick must leave no image: had it run, two images would be recorded after the first
// outer tick. The second outer tick then shows that the block ends with the step that set it.
TEST(Animation, ATickArrivingInsideAnotherIsSkipped) {
    TickingSeries f;
    CMainFrame& frame = f.Start();
    SeriesTarget& target = f.target;
    ScriptedUser user;
    bool first = true;
    target.during = [&] {
        // The exchange lets the hook act on the first step only; otherwise the later tick would
        // bring up a second box with no answer queued.
        if (!std::exchange(first, false)) return;
        // The document shows a box, and the next timer event comes while it is up.
        f.Tick();
        MessageBox(&frame, "Failed", "Attention!", MB_OK);
    };
    user.AnswerMessageBox(IDOK);
    f.Tick();
    EXPECT_EQ(target.images, std::vector<int>{1});
    f.Tick();
    EXPECT_EQ(target.images, (std::vector<int>{1, 2}));
}

// Skipping nested ticks must not outlast a restart. The inner tick belongs to the restarted timer
// and records its image first, then the interrupted outer step records its own, which makes two.
TEST(Animation, AStopDuringATickLeavesTheNextTickRunning) {
    TickingSeries f;
    CMainFrame& frame = f.Start();
    SeriesTarget& target = f.target;
    bool first = true;
    target.during = [&] {
        if (!std::exchange(first, false)) return;
        // The step stops and restarts the animation; the restarted timer's tick comes at once.
        frame.StopAnimation(0);
        frame.StartAnimation();
        f.Tick();
    };
    f.Tick();
    EXPECT_EQ(target.images.size(), 2u);
}

TEST(Animation, ClearingTheWindowsStopsItAndPutsTheSortingBarAway) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    MakeSeries(f.doc);
    frame.StartAnimation();
    ASSERT_NE(frame.AnimationTimer(), 0);
    frame.ShowControlBar(ControlBar::ImageBasedSorting, true);
    frame.OnClearWindows();
    EXPECT_EQ(frame.AnimationTimer(), 0);
    EXPECT_FALSE(frame.IsBarVisible(ControlBar::ImageBasedSorting));
}

TEST(Animation, DestroyingTheFrameWhileItRunsStopsTheTimerAndWaitsASecond) {
    FrameFixture f;
    MakeSeries(f.doc);
    f.Make().StartAnimation();
    // Makes sure there is a running timer for the destructor to stop; otherwise the recorded waits
    // would prove nothing.
    ASSERT_NE(f.frame->AnimationTimer(), 0);
    f.frame.reset();
    EXPECT_EQ(f.sleeps, (std::vector<int>{0, 1000}));
}

// The codes sit at the borders of three ranges. Up to 99 the negated code is shown, so -99 reads
// 99 and 99 reads -99; exactly 100 is plain waiting; from 101 the code itself is shown as linked.
// The exact comparison in each pass also proves that the text is appended to the stored title and
// not to the previous caption.
TEST(LinkStatus, TheCaptionIsTheTitleFollowedByTheLinkOrProcessingText) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    EXPECT_EQ(frame.windowTitle(), "Untitled - Tarvel");
    frame.SetFrameTitle("Tarvel - scan");
    f.doc.bLinkActive = 1;
    f.doc.bVolumeLoaded = 1;
    for (auto [code, text] : {std::pair{-143015, "       Link enabled: wait for 143015   "},
                              std::pair{-100, "       Link enabled: wait for 100   "},
                              std::pair{-99, "       Link enabled: wait for 99   "},
                              std::pair{99, "       Link enabled: wait for -99   "},
                              std::pair{100, "       Link enabled: waiting   "},
                              std::pair{101, "       Linked:  101   "},
                              std::pair{143015, "       Linked:  143015   "}}) {
        f.doc.linkState.sessionCode = code;
        frame.ShowLinkStatus();
        EXPECT_EQ(frame.windowTitle().toStdString(), std::string("Tarvel - scan") + text);
    }
    f.doc.bLinkActive = 0;
    f.doc.bProcessing = 1;
    f.doc.strProcessingText = "Loading. ";
    frame.ShowLinkStatus();
    EXPECT_EQ(frame.windowTitle(), "Tarvel - scan  Please wait. Loading. ");
    f.doc.bProcessing = 0;
    frame.ShowLinkStatus();
    EXPECT_EQ(frame.windowTitle(), "Tarvel - scan");
}

}  // namespace
}  // namespace tq::test
