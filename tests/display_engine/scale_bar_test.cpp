#include "display/engine/scale_bar.h"

#include <gtest/gtest.h>

namespace {

TEST(ScaleBar, RoundLengthsAndLabels) {
    const struct {
        float wanted, umPerPixel;
        int pixels;
        const char* label;
    } cases[] = {
        {500, 5, 100, "500 um"},      // 10 um pixels at zoom 2, target 100
        {60, 0.3f, 200, "60 um"},     // 0.3 um pixels, target 200
        {1000, 10, 100, "1 mm"},      // status-bar pane: 10 um at zoom 1
        {970, 9.7f, 103, "1000 um"},  // 9.7 rounds up to 10
        {250, 2.5f, 120, "300 um"},   // 2.5 rounds to 3
        {0.05f, 0.0005f, 100, "50 nm"}, {0.000004f, 0.00000004f, 100, "4 pm"},
        {2.5e7f, 2.5e5f, 120, "30 m"},  {3e10f, 3e8f, 100, "30 km"},
    };
    for (const auto& c : cases) {
        const ScaleBarLength bar = RoundScaleBar(c.wanted, c.umPerPixel);
        EXPECT_EQ(bar.pixels, c.pixels) << c.label;
        EXPECT_EQ(ScaleBarLabel(bar), c.label);
    }
}

TEST(ScaleBar, SearchShortensUntilItFits) {
    ScaleBarLength bar;
    // The band: target 100 ends before its limit on the first try.
    ASSERT_TRUE(FitScaleBar(5, 100, 800, 1000, &bar));
    EXPECT_EQ(bar.pixels, 100);
    EXPECT_FALSE(bar.pixels >= 120);  // no inner ticks at 100 pixels
    // 95 um of wanted length rounds to 100 um = 105 pixels, which does not fit in 100; 0.8 of
    // it (76 um, rounded to 80) does.
    ASSERT_TRUE(FitScaleBar(0.95f, 100, 0, 100, &bar));
    EXPECT_EQ(ScaleBarLabel(bar), "80 um");
    EXPECT_EQ(bar.pixels, 84);
    // No try fits, or the bar would be under 10 pixels.
    EXPECT_FALSE(FitScaleBar(1, 100, 0, 14, &bar));
    EXPECT_FALSE(FitScaleBar(1, 8, 0, 1000, &bar));
    EXPECT_FALSE(FitScaleBar(0, 100, 0, 1000, &bar));
}

}  // namespace
