/*
 * Checks how the widths of the status bar panes are read from the settings, changed through the
 * frame or the layout dialog, and written back. The tests compare the width the bar holds with the
 * number stored under "Preferences", as the two have to agree after a change. Reading and changing
 * obey different limits, so a width accepted while running may be refused at the next start.
 * Numbers meant to be read at the start are stored before the frame is made.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "core/settings.h"
#include "shell/CPrefLayoutDlg.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace tq::test {
namespace {

// Gives -1 when nothing is stored, which lets a test tell an untouched pane from one holding its
// default.
int32_t StoredWidth(int pane) {
    return ReadRegInt("Tarvel", "Preferences",
                      ("Default width for pane " + std::to_string(pane)).c_str(), -1);
}

// Writes the setting directly, past the limits of the frame, so that numbers out of range can be
// planted.
void StoreWidth(int pane, int width) {
    WriteRegInt("Tarvel", "Preferences", ("Default width for pane " + std::to_string(pane)).c_str(),
                width);
}

TEST(StatusPanes, StoredWidthsAreTakenOnlyWithin11To399AndPaneSixNever) {
    // Pane 1 absent, 2: 10, 3: 11, 4: 399, 5: 400, 6: 300.
    StoreWidth(2, 10);
    StoreWidth(3, 11);
    StoreWidth(4, 399);
    StoreWidth(5, 400);
    StoreWidth(6, 300);
    FrameFixture f;
    CFrameStatusBar& bar = f.Make().StatusBarPanes();
    // Panes 1, 2 and 5 fall back to their defaults: nothing stored, 10 too small, 400 too large.
    // Pane 6 keeps its default of 120 although 300 is within the range.
    EXPECT_EQ(bar.PaneWidth(1), 160);
    EXPECT_EQ(bar.PaneWidth(2), 200);
    EXPECT_EQ(bar.PaneWidth(3), 11);
    EXPECT_EQ(bar.PaneWidth(4), 399);
    EXPECT_EQ(bar.PaneWidth(5), 100);
    EXPECT_EQ(bar.PaneWidth(6), 120);
}

TEST(StatusPanes, SetPaneWidthKeepsWithinHalfTheFrameBetween16And512) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    EXPECT_FALSE(frame.SetPaneWidth(0, 5));
    EXPECT_FALSE(frame.SetPaneWidth(7, 5));
    EXPECT_EQ(StoredWidth(0), -1);
    EXPECT_EQ(StoredWidth(7), -1);

    // The upper limit is half the frame width, held between 16 and 512: 300 for 600, 512 for 2000,
    // 16 for 20. A result beyond it is refused, not cut to fit, so 160 + 145 = 305 leaves 160. At
    // the lower end 1 is accepted and 0 refused.
    struct Case {
        int frameWidth, delta;
        bool changed;
        int width;
    };
    // Pane 1 starts at 160 each time.
    for (const Case& c :
         {Case{600, 140, true, 300}, Case{600, 145, false, 160}, Case{2000, 352, true, 512},
          Case{2000, 357, false, 160}, Case{20, -144, true, 16}, Case{20, -143, false, 160},
          Case{600, -160, false, 160}, Case{600, -159, true, 1}}) {
        frame.resize(c.frameWidth, 400);
        // Starts each case afresh, so a refused change must show 160 in both the bar and the
        // settings.
        frame.StatusBarPanes().StorePaneWidth(1, 160);
        EXPECT_EQ(frame.SetPaneWidth(1, c.delta), c.changed) << c.frameWidth << " " << c.delta;
        EXPECT_EQ(frame.StatusBarPanes().PaneWidth(1), c.width);
        EXPECT_EQ(StoredWidth(1), c.width);
    }
}

TEST(StatusPanes, LayoutDialogWidensNarrowsAndResetsTheTickedPanes) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    frame.resize(1000, 700);
    ScriptedUser user;
    // The answer is queued first and runs when OnPrefLayout opens the dialog.
    user.AnswerDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Window layout");
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("1069")->isVisibleTo(&dialog));
        auto click = [&](const char* id) { dialog.findChild<QPushButton*>(id)->click(); };
        click("1083");  // nothing ticked: nothing changes
        dialog.findChild<QCheckBox*>("1064")->setChecked(true);
        dialog.findChild<QCheckBox*>("1068")->setChecked(true);
        click("1083");
        click("1083");
        click("1084");
        return int(QDialog::Rejected);
    });
    frame.OnPrefLayout();
    CFrameStatusBar& bar = frame.StatusBarPanes();
    // Two steps wider and one narrower, 5 each: 160 + 10 - 5 = 165, and 100 becomes 105 for pane
    // 5.
    EXPECT_EQ(bar.PaneWidth(1), 165);
    EXPECT_EQ(bar.PaneWidth(5), 105);
    EXPECT_EQ(bar.PaneWidth(2), 200);
    EXPECT_EQ(StoredWidth(1), 165);  // Cancel undoes nothing
    EXPECT_EQ(StoredWidth(2), -1);

    user.AnswerDialog([](QDialog& dialog) {
        dialog.findChild<QPushButton*>("1085")->click();
        return int(QDialog::Accepted);
    });
    frame.OnPrefLayout();
    // The reset needs no ticks in this second dialog and stores the defaults of all six panes.
    for (int pane = 1; pane <= 6; ++pane) {
        EXPECT_EQ(bar.PaneWidth(pane), CFrameStatusBar::kDefaultWidths[pane]);
        EXPECT_EQ(StoredWidth(pane), CFrameStatusBar::kDefaultWidths[pane]);
    }
}

TEST(StatusPanes, AWidthWidenedTo400IsLostAtRestart) {
    {
        FrameFixture f;
        CMainFrame& frame = f.Make();
        frame.resize(1000, 700);
        frame.StatusBarPanes().StorePaneWidth(3, 395);
        // Half of 1000 allows up to 500, so 395 + 5 = 400 is accepted and stored, yet reading
        // stops at 399 and the next frame takes the default of 140.
        ASSERT_TRUE(frame.SetPaneWidth(3, 5));
        EXPECT_EQ(frame.StatusBarPanes().PaneWidth(3), 400);
        EXPECT_EQ(StoredWidth(3), 400);
    }
    FrameFixture again;
    EXPECT_EQ(again.Make().StatusBarPanes().PaneWidth(3), 140);
}

}  // namespace
}  // namespace tq::test
