// Manual alignment and contrast rules of the 2D registration panel.
#include <gtest/gtest.h>

#include "registration2d/engine/RegManualAlign.h"

// The weights stand in the ratio p to 100 - p with the reference held at 100: slider 75 gives 100
// x 75 / 25 = 300. At 100 that would divide by zero, so there the target gets 100 and the
// reference 0.
TEST(RegManualAlign, BlendWeights) {
    EXPECT_EQ(BlendWeightsFromSlider(0).target, 0);
    EXPECT_EQ(BlendWeightsFromSlider(0).reference, 100);
    EXPECT_EQ(BlendWeightsFromSlider(100).target, 100);
    EXPECT_EQ(BlendWeightsFromSlider(100).reference, 0);
    EXPECT_EQ(BlendWeightsFromSlider(50).target, 100);
    EXPECT_EQ(BlendWeightsFromSlider(75).target, 300);
    // 33 and 1 do not give a whole-number ratio, yet the way back must land on the same slider
    // position.
    for (int p : {0, 1, 33, 50, 75, 99, 100})
        EXPECT_EQ(SliderFromBlendWeights(BlendWeightsFromSlider(p)), p) << p;
}

// The text is in per cent and gains decimals as the zoom shrinks.
TEST(RegManualAlign, ZoomTextAndSteps) {
    EXPECT_EQ(ZoomText(2.0f), "200");
    EXPECT_EQ(ZoomText(1.0f), "100.0");
    EXPECT_EQ(ZoomText(0.1f), "10.0");
    EXPECT_EQ(ZoomText(0.05f), "5.00");
    EXPECT_EQ(ZoomText(0.005f), "0.500");
    // Near the step itself a tenth of it is used. Zooming out from exactly 0.1 by 0.1 would reach
    // 0, so it moves by 0.01, while 0.11 still takes the full step.
    EXPECT_FLOAT_EQ(ZoomInStep(0.05f, 0.1f), 0.01f);
    EXPECT_FLOAT_EQ(ZoomInStep(1.0f, 0.1f), 0.1f);
    EXPECT_FLOAT_EQ(ZoomOutStep(0.1f, 0.1f), 0.01f);
    EXPECT_FLOAT_EQ(ZoomOutStep(0.11f, 0.1f), 0.1f);
}

TEST(RegManualAlign, EditAcceptance) {
    EXPECT_FALSE(AcceptShift(0, 200, 200));  // equal to the grid width
    EXPECT_TRUE(AcceptShift(0, 199, 200));
    EXPECT_TRUE(AcceptShift(0, -199, 200));
    EXPECT_FALSE(AcceptShift(5, 5.0005, 200));  // no change
    EXPECT_FALSE(AcceptAngle(0, 900, 0.5f));
    EXPECT_TRUE(AcceptAngle(0, 899.9, 0.5f));
    float scale = 1;
    // The typed zoom is in per cent, and both it and its inverse must stay within the limit of 10:
    // 5 % is 20 times smaller and 1100 % is 11 times larger. An accepted value is written to scale
    // as a factor, 20 % as 0.2.
    EXPECT_FALSE(AcceptZoom(1, 5, 10, scale));  // 1 / 0.05 = 20 > 10
    EXPECT_TRUE(AcceptZoom(1, 20, 10, scale));
    EXPECT_FLOAT_EQ(scale, 0.2f);
    EXPECT_FALSE(AcceptZoom(1, 1100, 10, scale));
    EXPECT_FALSE(AcceptZoom(1, 100, 10, scale));  // unchanged
}

TEST(RegManualAlign, HistogramSelectionSnaps) {
    int low = 3, high = 4;
    // 16-bit: [0, 65535], 10 % to 90 %.
    SnapHistogramSelection(2, 0, 65535, 10000000, 90000000, low, high);
    EXPECT_EQ(low, 6656);  // 6553.5 -> 25.6 x 256 -> 26 x 256
    EXPECT_EQ(high, 58880);
    EXPECT_EQ(low % 256, 0);
    SnapHistogramSelection(2, 0, 65535, 0, 100000000, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 65535);  // 65536 clamped
    // 8-bit, upper end unchanged, negated lParam by magnitude.
    low = 5;
    high = 200;
    // 8-bit ends are rounded to whole values, not to steps of 256: 20 % of 255 is 51. An argument
    // of -1 leaves that end as it was, so high keeps 200; below, -50000000 is read as 50 % and
    // 127.5 becomes 128.
    SnapHistogramSelection(1, 0, 255, 20000000, -1, low, high);
    EXPECT_EQ(low, 51);
    EXPECT_EQ(high, 200);
    SnapHistogramSelection(1, 0, 255, -1, -50000000, low, high);
    EXPECT_EQ(low, 51);
    EXPECT_EQ(high, 128);
}

TEST(RegManualAlign, ColorScaleUpdateDecoding) {
    // Scheme 3, lower 10, upper 240, gamma 70.
    ColorScaleUpdate u = DecodeColorScaleUpdate(3 * 1000 + 10 + 2000, 70 * 65536 + 240);
    EXPECT_TRUE(u.hasScheme);
    EXPECT_EQ(u.scheme, 3);
    EXPECT_TRUE(u.hasMarkers);
    EXPECT_EQ(u.lower, 10);
    EXPECT_EQ(u.upper, 240);
    EXPECT_EQ(u.gamma, 70);
    // Scheme -2 (the lowest) and markers out of order.
    u = DecodeColorScaleUpdate(0 + 200, 100);
    EXPECT_EQ(u.scheme, -2);
    EXPECT_FALSE(u.hasMarkers);
    // A scheme beyond 24 is not taken; an upper marker of 256 neither.
    u = DecodeColorScaleUpdate(27000 + 5, 256);
    EXPECT_FALSE(u.hasScheme);
    EXPECT_FALSE(u.hasMarkers);
}
