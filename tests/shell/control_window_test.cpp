// "Show/Hide Control Window" toggles the "Image control" bar and carries its check mark.
#include <gtest/gtest.h>

#include "tests/shell/frame_fixture.h"

namespace {

// The frame starts with the bar visible, so the update reports the command enabled and checked;
// one run hides the bar and clears the mark, a second brings it back. One CommandState serves both
// updates, so the later one must overwrite the checked value left by the earlier.
TEST(ControlWindow, TheCommandTogglesTheImageControlBar) {
    tq::test::FrameFixture f;
    CMainFrame& frame = f.Make();
    CommandState state;
    ASSERT_TRUE(frame.UpdateCommand(CMainFrame::ID_CONTROL_WINDOW, state));
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(state.checked);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_CONTROL_WINDOW));
    EXPECT_FALSE(frame.IsBarVisible(ControlBar::ImageControl));
    frame.UpdateCommand(CMainFrame::ID_CONTROL_WINDOW, state);
    EXPECT_FALSE(state.checked);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_CONTROL_WINDOW));
    EXPECT_TRUE(frame.IsBarVisible(ControlBar::ImageControl));
    EXPECT_NE(frame.Navigation(), nullptr);
    EXPECT_NE(frame.Distances(), nullptr);
}

}  // namespace
