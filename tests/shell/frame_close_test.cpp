/*
 * These tests close the main frame or clear its sessions and check what is left behind.
 * FrameFixture supplies the document, the two registration panels and records of panel calls and
 * sleeps, so waits are checked without being waited out. Closing raises the stop flag for busy
 * workers, polls them, clears loaded registrations without a question, then leaves the bar state
 * and window rectangle in the settings. The clear methods ask the user when passed 1 and go ahead
 * unasked when passed 0.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>

#include "core/settings.h"
#include "core/window_messages.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "shell/BarState.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace tq::test {
namespace {

// With 0 polls the close succeeds at once, with no sleep and no stop flag. With 3 the workers fall
// idle during the third sleep and the close succeeds. With 7 they are still busy after the sixth
// sleep, so close() returns false after min(7, 6) = 6 sleeps, and the stop flag stays raised.
TEST(FrameClose, WaitsSixPollsForTheWorkersThenClosesOrStaysOpen) {
    for (const auto& [polled, closes] :
         {std::pair{0, true}, std::pair{3, true}, std::pair{7, false}}) {
        const int busyPolls = polled;  // clang 14 captures no structured binding in a lambda
        FrameFixture f;
        CMainFrame& frame = f.Make();
        f.doc.bWorkerBusy = busyPolls > 0 ? 1 : 0;
        int polls = 0;
        // The replacement sleep also plays the workers: it counts the polls and clears the busy
        // flag on the chosen one. It must record into f.sleeps itself for the size check below.
        frame.SetSleep([&](int ms) {
            f.sleeps.push_back(ms);
            if (++polls >= busyPolls) f.doc.bWorkerBusy = 0;
        });
        frame.show();
        EXPECT_EQ(frame.close(), closes) << busyPolls;
        EXPECT_EQ(f.doc.bStopWorkers.load(), busyPolls > 0 ? 1 : 0);
        EXPECT_EQ(f.sleeps.size(), size_t(std::min(busyPolls, 6))) << busyPolls;
    }
}

TEST(FrameClose, ClearsRegistrationsWithoutAskingAndSavesTheBarsHidden) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    f.registration2D.loaded = true;
    f.registration3D.loaded = true;
    frame.show();
    // The bars are made visible first, so that finding them hidden in the saved state shows that
    // closing did it.
    for (ControlBar bar :
         {ControlBar::Profile, ControlBar::Registration2D, ControlBar::Registration3D,
          ControlBar::Distance3D, ControlBar::MultipleVoi, ControlBar::ImageBasedSorting,
          ControlBar::Navigation3D})
        frame.ShowControlBar(bar, true);
    ASSERT_TRUE(frame.close());
    EXPECT_NE(std::find(f.log.begin(), f.log.end(), "ClearAll()"), f.log.end());
    EXPECT_NE(std::find(f.log.begin(), f.log.end(), "ResetState()"), f.log.end());

    // The saved state is usable and brings every bar back hidden but "Image control".
    QMainWindow probe;
    // restoreState matches docks by object name, so DockAllBars has to create them in the probe
    // window before the state is applied; as the innermost call it runs first.
    ASSERT_TRUE(probe.restoreState(LoadUsableBarState(DockAllBars(probe))));
    for (QDockWidget* dock : probe.findChildren<QDockWidget*>())
        EXPECT_EQ(dock->isHidden(), dock->objectName() != "59456")
            << dock->objectName().toStdString();
}

// The settings hold right and bottom one past the last pixel, while QRect counts the last pixel
// itself, hence the - 1. A frame that starts at 100 and is 900 wide has right() 999 and is stored
// as 1000. The -1 default makes a value that was never written show up as a mismatch.
TEST(FrameClose, TheWindowRectangleIsStoredShrunkWhenMaximisedAndNormalWhenMinimised) {
    auto stored = [] {
        return QRect(QPoint(ReadRegInt("Tarvel", "Settings", "LeftWindowPosition", -1),
                            ReadRegInt("Tarvel", "Settings", "TopWindowPosition", -1)),
                     QPoint(ReadRegInt("Tarvel", "Settings", "RightWindowPosition", -1) - 1,
                            ReadRegInt("Tarvel", "Settings", "BottomWindowPosition", -1) - 1));
    };
    {
        FrameFixture f;
        CMainFrame& frame = f.Make();
        frame.setGeometry(100, 80, 900, 600);
        frame.show();
        // Read while the window is still open, because this is the rectangle that closing has to
        // store.
        const QRect outer = frame.frameGeometry();
        ASSERT_TRUE(frame.close());
        EXPECT_EQ(stored(), outer);
    }
    {
        FrameFixture f;
        CMainFrame& frame = f.Make();
        frame.showMaximized();
        const QRect full = frame.frameGeometry();
        // The frame's own border, 4 pixels where the window has none.
        const int border = frame.geometry().left() - full.left();
        // The margin comes off all four sides: with m = 4, an edge pair of 0 and 1279 is stored as
        // 4 and 1275.
        const int m = border > 0 ? border : 4;
        ASSERT_TRUE(frame.close());
        EXPECT_EQ(stored(), full.adjusted(m, m, -m, -m));
    }
    {
        FrameFixture f;
        CMainFrame& frame = f.Make();
        frame.setGeometry(50, 60, 700, 500);
        frame.show();
        // Taken before minimising, since the expected value is the rectangle the window had in its
        // normal state.
        const QRect normal = frame.frameGeometry();
        frame.showMinimized();
        ASSERT_TRUE(frame.close());
        EXPECT_EQ(stored(), normal);
    }
}

// Passing 1 permits a question, but with nothing loaded there is nothing to ask about: both calls
// return true and no panel call is logged.
TEST(RegistrationClear, NoImagesLoadedGoesOnAtOnce) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    EXPECT_TRUE(frame.Clear2DRegistration(1));
    EXPECT_TRUE(frame.Clear3DRegistration(1));
    EXPECT_TRUE(f.log.empty());
}

// The argument 0 skips the question, so no scripted answer is needed. Clearing reaches beyond the
// panel: the document loses its path and its VOI display as well, for either kind of session.
TEST(RegistrationClear, AClosedSessionLeavesAnEmptyDocument) {
    for (const bool threeD : {false, true}) {
        SCOPED_TRACE(threeD);
        FrameFixture f;
        CMainFrame& frame = f.Make();
        f.registration2D.loaded = !threeD;
        f.registration3D.loaded = threeD;
        f.doc.strFilePath = "/d/reference0001.bmp";
        f.doc.bShowVoi = 1;
        EXPECT_TRUE(threeD ? frame.Clear3DRegistration(0) : frame.Clear2DRegistration(0));
        EXPECT_EQ(f.doc.strFilePath, "");
        EXPECT_EQ(f.doc.bShowVoi, 0);
    }
}

TEST(RegistrationClear, CancelKeepsTheSessionAndShowsItsBar) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    f.registration2D.loaded = true;
    f.registration3D.loaded = true;
    ScriptedUser user;
    // Answers are used up in order, the first by the 2D question and the second by the 3D one;
    // shown() lists the boxes in that same order.
    user.AnswerMessageBox(IDCANCEL).AnswerMessageBox(IDCANCEL);
    EXPECT_FALSE(frame.Clear2DRegistration(1));
    EXPECT_FALSE(frame.Clear3DRegistration(1));
    EXPECT_TRUE(frame.IsBarVisible(ControlBar::Registration2D));
    EXPECT_TRUE(frame.IsBarVisible(ControlBar::Registration3D));
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].text,
              "Images have been loaded for 2D registration. \nClear it first before proceeding for "
              "other task? ");
    EXPECT_EQ(user.shown()[0].caption, "Attention!");
    EXPECT_EQ(user.shown()[1].text,
              "Images have been loaded for 3D registration. \nClear it first before proceeding for "
              "other task?");
    // The log is compared whole: a cancelled clear redraws the kept sessions and makes no clearing
    // call.
    EXPECT_EQ(f.log, (CallLog{"DisplayImage(4, 0, 1)", "UpdateViews(4, -1, 0, 1, 1)"}));
}

TEST(RegistrationClear, OpenAnsweredCancelOverA2DSessionShowsNoChooser) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    f.registration2D.loaded = true;
    ScriptedUser user;
    user.AnswerMessageBox(IDCANCEL);
    frame.RunCommand(CMainFrame::ID_FILE_OPEN);
    // Exactly one box means the command ended at the registration question.
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Attention!");
    EXPECT_TRUE(frame.IsBarVisible(ControlBar::Registration2D));
}

TEST(RegistrationClear, ARunThatNeverStopsAsksAndNoKeepsIt) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    f.registration2D.loaded = true;
    // Nothing in the test ever resets this flag, so every attempt to stop the run fails.
    f.registration2D.running = 1;
    ScriptedUser user;
    // OK agrees to clear the session; NO then refuses to clear it while it is still running, which
    // makes the call return false.
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDNO);
    EXPECT_FALSE(frame.Clear2DRegistration(1));
    // Ten tries, each raising the stop flag and sleeping 2000 ms, would be 20 seconds of real
    // waiting; here the sleeps are just recorded.
    EXPECT_EQ(f.sleeps, std::vector<int>(10, 2000));
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[1].text,
              "2D registration seems to be busy. Failed to stop it. \nClear it anyway? ");
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "SetStopFlag(1)"), 10);
    EXPECT_TRUE(frame.IsBarVisible(ControlBar::Registration2D));
}

TEST(ClearWindows, BusyDocumentKeepsEverythingIdleOneIsEmptied) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    frame.SetFrameTitle("Tarvel - scan");
    f.doc.voiList.nVoi = 2;
    f.doc.voiList.nCapacity = 4;
    // The array has room for nCapacity entries although only nVoi of them count. The test does not
    // delete it: it is handed to the document's list, whose pointer must be null once the windows
    // are cleared.
    f.doc.voiList.pVoi = new VoiRecord[4];
    f.doc.bShowVoi = 1;
    frame.ShowControlBar(ControlBar::MultipleVoi, true);
    // While the document is busy the handler must leave the list and the title alone. The same
    // document is then made idle, so the flag alone decides between the two outcomes.
    f.doc.bBusy = 1;
    frame.OnClearWindows();
    EXPECT_EQ(f.doc.voiList.nVoi, 2);
    EXPECT_EQ(frame.windowTitle(), "Tarvel - scan");

    f.doc.bBusy = 0;
    f.doc.bLinkActive = 1;
    MakeSeries(f.doc);
    // This time the request arrives as a registered message instead of a direct call, which also
    // checks that the frame routes it to the handler and answers 0.
    EXPECT_EQ(SendRegisteredMessage(&frame, msgTqClearWindows, 0, 0), 0);
    // The dataset itself is closed too.
    EXPECT_EQ(f.doc.dsInfo.iFilesFound, 0);
    EXPECT_NE(std::find(f.log.begin(), f.log.end(), "ClearWindows(1)"), f.log.end());
    EXPECT_EQ(f.doc.bLinkActive, 0);
    EXPECT_EQ(f.doc.voiList.nVoi, 0);
    EXPECT_EQ(f.doc.voiList.pVoi, nullptr);
    EXPECT_EQ(f.doc.bShowVoi, 0);
    EXPECT_FALSE(frame.IsBarVisible(ControlBar::MultipleVoi));
    EXPECT_EQ(frame.windowTitle(), "Tarvel - Untitled");
}

}  // namespace
}  // namespace tq::test
