#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/OverlaySetup.h"

namespace {

OverlaySetup Identity(int w, int h) {
    OverlaySetup s;
    s.primaryWidth = s.secondaryWidth = static_cast<uint16_t>(w);
    s.primaryHeight = s.secondaryHeight = static_cast<uint16_t>(h);
    s.primaryCentreX = s.secondaryCentreX = w * 0.5f;
    s.primaryCentreY = s.secondaryCentreY = h * 0.5f;
    s.secondarySliceCount = 10;
    return s;
}

}  // namespace

TEST(ResampleOverlaySlice, IdentityCopiesTheImage) {
    std::vector<uint16_t> in(7 * 5), out(7 * 5, 1);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(1000 + 37 * i);
    ASSERT_EQ(ResampleOverlaySlice16(Identity(7, 5), out.data(), -1, in.data(), in.data()), 1);
    EXPECT_EQ(out, in);
}

TEST(ResampleOverlaySlice, MatchesADirectFormulaForARotatedZoomedShift) {
    OverlaySetup s = Identity(40, 30);
    s.secondaryWidth = 25;
    s.secondaryHeight = 20;
    s.secondaryCentreX = 11.3f;
    s.secondaryCentreY = 9.1f;
    s.zoomX = s.zoomY = 1.7f;
    s.shiftX = 2.5f;
    s.shiftY = -1.25f;
    s.rotation = 23.0f;
    std::vector<uint8_t> in(25 * 20), out(40 * 30);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 25; ++x) in[y * 25 + x] = static_cast<uint8_t>(3 * x + 5 * y);
    ASSERT_EQ(ResampleOverlaySlice8(s, out.data(), -1, in.data(), in.data()), 1);

    // The source of each output pixel, computed directly; a linear image is reproduced exactly
    // by bilinear interpolation, up to the float steps of the incremental walk.
    const double t = 23.0 * 3.1415926 / 180.0, w = std::cos(t) / 1.7, v = std::sin(t) / 1.7;
    int inside = 0;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 40; ++j) {
            const double x = 11.3 + 2.5 / 1.7 + (j - 20) * w - (i - 15) * v;
            const double y = 9.1 - 1.25 / 1.7 + (j - 20) * v + (i - 15) * w;
            if (x < 0.01 || y < 0.01 || x > 23.99 || y > 18.99) continue;
            ++inside;
            EXPECT_NEAR(out[i * 40 + j], 3 * x + 5 * y + 0.5, 1.01) << i << "," << j;
        }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(out[0], 0);  // outside the secondary
}

TEST(ResampleOverlaySlice, InterpolatesBetweenSlicesExceptAtTheLast) {
    OverlaySetup s = Identity(2, 2);
    s.zoomZ = 2.0f;
    s.secondarySliceCount = 4;  // slices 0..3
    const uint8_t lower[4] = {10, 10, 10, 10}, upper[4] = {30, 30, 30, 30};
    uint8_t out[4] = {};
    ASSERT_EQ(ResampleOverlaySlice8(s, out, 3, lower, upper), 1);  // d = 1.5
    EXPECT_EQ(out[0], 20);
    ASSERT_EQ(ResampleOverlaySlice8(s, out, 6, lower, upper), 1);  // d = 3, the last: lower only
    EXPECT_EQ(out[0], 10);
    out[0] = 99;
    EXPECT_EQ(ResampleOverlaySlice8(s, out, 8, lower, upper), 0);  // d = 4, past the series
    EXPECT_EQ(out[0], 99);
    s.secondaryFirstIndex = 2;
    EXPECT_EQ(ResampleOverlaySlice8(s, out, 2, lower, upper), 0);  // d = 1, before the first
}

TEST(ResampleOverlaySlice, TheLastRowAndColumnMixOnlyAlongThemselves) {
    // Half a pixel to the left and up: every point lies between four pixels, except on the last
    // row (only its two neighbours in the row), the last column (the two in the column) and the
    // last corner (the pixel alone). Values 1000 per row and 10 per column, so a mix with a
    // neighbour outside the rule moves the value by far more than the rounding.
    OverlaySetup s = Identity(6, 4);
    s.shiftX = 0.5f;
    s.shiftY = 0.5f;
    std::vector<uint16_t> in(6 * 4), out(6 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) in[y * 6 + x] = static_cast<uint16_t>(1000 * y + 10 * x);
    ASSERT_EQ(ResampleOverlaySlice16(s, out.data(), -1, in.data(), in.data()), 1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j) {
            const double x = std::min(j + 0.5, 5.0), y = std::min(i + 0.5, 3.0);
            EXPECT_EQ(out[i * 6 + j], static_cast<int>(1000 * y + 10 * x + 0.5)) << i << "," << j;
        }
}
