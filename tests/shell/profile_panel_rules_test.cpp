/*
 * Checks the rules behind the profile panel as plain functions, with no window involved. One rule
 * builds the name proposed for a save, one picks the format from the name chosen, and one places
 * four control rectangles inside a panel. The layout rule takes the rectangles by reference, reads
 * each control's present size from them and writes the new places back, or returns false and
 * leaves them alone.
 */
#include <gtest/gtest.h>

#include "shell/profile_panel_rules.h"

namespace {

TEST(ProfilePanelRules, TheProposedNameDropsTheSequenceDigitsAndExtension) {
    // The cut is the digit count plus four characters for the extension: 4 + 4 = 8 here, leaving
    // "C:/d/scan_", hence the doubled underscore.
    EXPECT_EQ(ProposedProfileName("C:/d/scan_0001.tif", 4), "C:/d/scan__profile.csv");
    EXPECT_EQ(ProposedProfileName("/d/a_01.bmp", 2), "/d/a__profile.csv");
    EXPECT_EQ(ProposedProfileName("x.tif", 4), "x.tif_profile.csv");  // shorter than the cut
}

TEST(ProfilePanelRules, TheNameChosenDecidesWhatIsSaved) {
    EXPECT_EQ(ProfileSaveKindOf("x.BMP"), ProfileSaveKind::Bitmap);
    EXPECT_EQ(ProfileSaveKindOf("/d/p.bmp"), ProfileSaveKind::Bitmap);
    EXPECT_EQ(ProfileSaveKindOf("x.bmpx"), ProfileSaveKind::Curves);
    EXPECT_EQ(ProfileSaveKindOf("a.csv"), ProfileSaveKind::Curves);
    // Four characters are below the five that the shortest accepted name, such as "a.csv", has.
    EXPECT_EQ(ProfileSaveKindOf("a.bm"), ProfileSaveKind::None);
}

TEST(ProfilePanelRules, ControlsKeepTheirMarginsAndAHugeSizeMovesNothing) {
    const RECT panel{100, 50, 456, 256};
    ProfileControls c{{0, 0, 80, 16}, {0, 0, 60, 22}, {10, 10, 20, 20}, {7, 20, 40, 36}};
    ProfileControls unchanged = c;
    // 40000 and 0x8000 (32768) are both refused, one as width and one as height.
    EXPECT_FALSE(LayoutProfileControls(panel, 40000, 206, unchanged));
    EXPECT_EQ(unchanged.curves.right, 20);
    EXPECT_FALSE(LayoutProfileControls(panel, 356, 0x8000, unchanged));

    ASSERT_TRUE(LayoutProfileControls(panel, 356, 206, c));
    EXPECT_EQ(c.check.left, 105);
    EXPECT_EQ(c.check.bottom, 251);
    EXPECT_EQ(c.check.right - c.check.left, 80);
    EXPECT_EQ(c.save.right, 451);
    EXPECT_EQ(c.save.top, c.check.top);
    EXPECT_EQ(c.info.left, 105);
    EXPECT_EQ(c.info.right, 451);
    EXPECT_EQ(c.info.top, 20);
    // The info line keeps its height of 16 and ends at 36; the curves start 8 below it.
    EXPECT_EQ(c.curves.top, 44);
    EXPECT_EQ(c.curves.bottom, c.check.top - 5);

    // A panel too low for the curve window leaves it no height, never a negative one.
    ProfileControls low{{0, 0, 80, 16}, {0, 0, 60, 22}, {0, 0, 1, 1}, {0, 20, 40, 200}};
    // The check box top lands at 150 - 5 - 16 = 129, so the curves would end at 124, above their
    // top of 208.
    ASSERT_TRUE(LayoutProfileControls(RECT{0, 0, 300, 150}, 300, 150, low));
    EXPECT_EQ(low.curves.bottom, low.curves.top);
}

}  // namespace
