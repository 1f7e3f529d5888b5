// The navigation panel's rules: the colour-scale notice, the frames of loaded bins, the band of
// the navigation image and the quick-navigation texts.
#include <gtest/gtest.h>

#include "core/message_params.h"
#include "navigation/engine/nav_panel_rules.h"

namespace {

// The first parameter is (scheme + 2) * 1000 + lower limit, the second gamma * 65536 + upper
// limit. So 22010 gives scheme 20 and lower limit 10, and 1000 gives scheme -1. A gamma of 0 or
// 100 comes back as -1, while 1 and 50 pass unchanged.
TEST(NavPanelRules, ColourScaleNoticeGivesSchemeLimitsAndGamma) {
    struct Case {
        WPARAM w;
        LPARAM l;
        int scheme, lower, upper, gamma;
    };
    for (const Case& c :
         {Case{22 * 1000 + 10, 50 * 65536 + 128, 20, 10, 128, 50},
          Case{22 * 1000 + 10, 100 * 65536 + 128, 20, 10, 128, -1},
          Case{1 * 1000 + 0, 255, -1, 0, 255, -1}, Case{3 * 1000 + 7, 65536 + 200, 1, 7, 200, 1}}) {
        const ColorScaleChange change = ColorScaleChangeFromNotice(c.w, c.l);
        EXPECT_EQ(change.scheme, c.scheme) << c.w;
        EXPECT_EQ(change.lower, c.lower) << c.w;
        EXPECT_EQ(change.upper, c.upper) << c.l;
        EXPECT_EQ(change.gamma, c.gamma) << c.l;
    }
}

// A position is mirrored within its range: 23 - 1 - 0 = 22 for a count, 5 + 104 - 5 = 104 for a
// first and last index.
TEST(NavPanelRules, SlidersShowLargerValuesHigher) {
    EXPECT_EQ(InvertSlider(23, 0), 22);
    EXPECT_EQ(InvertSlider(23, 22), 0);
    // Indices 5..104: the top position (5) is image 104.
    EXPECT_EQ(ImageFromSlider2D(5, 104, 5), 104);
    EXPECT_EQ(ImageFromSlider2D(5, 104, 104), 5);
}

// The table is indexed by bin and holds the frame number plus one, so 0 marks an unused entry.
TEST(NavPanelRules, BinsOfSomeLoadedFrames) {
    // Frames 1 and 3 of 4 loaded as bins 0 and 1.
    const uint16_t table[4] = {2, 4, 0, 0};
    EXPECT_EQ(FrameOfBin(table, 2, 4, 0), 1);
    EXPECT_EQ(FrameOfBin(table, 2, 4, 1), 3);
    EXPECT_EQ(FrameOfBin(table, 2, 4, 2), -1);
    EXPECT_EQ(FrameOfBin(table, 2, 3, 1), -1);  // entry past the frame count
    EXPECT_EQ(NavigationBin(table, 2, 4, 1), 3);
    // A bin without an entry is returned as it is, where FrameOfBin would give -1.
    EXPECT_EQ(NavigationBin(table, 2, 4, 5), 5);
    EXPECT_EQ(BinOfFrame(table, 2, 3), 1);
    EXPECT_EQ(BinOfFrame(table, 2, 2), -1);
}

// Gate ranges leave out their upper end, image ranges include it.
TEST(NavPanelRules, BandAndTexts) {
    const NavBand band = NavImageBand(10, 70, 0.5f);
    EXPECT_EQ(band.top, 5);
    EXPECT_EQ(band.bottom, 35);
    const std::string gate = InvalidGateText(7, 4);
    EXPECT_EQ(gate, "\nInvalid gate index: 7. Should be within range [0, 4).");
    EXPECT_EQ(InvalidImageText(3, 5, 104),
              "Invalid image sequence: 3. Should be within range [5, 104].");
    EXPECT_EQ(QuickNavigateMessage2D(5, 104, 640, 480, 2, 4, true),
              "Dataset loaded: [5, 104] of 640 X 480. Seq. step: 2. #Gates: 4");
    // With a step of 1 and the flag off, both the step and the gate count drop out of the text.
    EXPECT_EQ(QuickNavigateMessage2D(5, 104, 640, 480, 1, 4, false),
              "Dataset loaded: [5, 104] of 640 X 480");
    EXPECT_EQ(QuickNavigateMessage3D(0, 198, 2, 1024, 1000, 2, 2, 1, 3, true),
              "Dataset loaded: [0, 198, +2] of 1024 X 1000. Resized: (2, 2, 1). #Gates: 3");
}

}  // namespace
