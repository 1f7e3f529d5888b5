/*
 * Checks the two-dimensional colour key by reading pixels from the bitmap that SetKeyMode builds.
 * Modes 0 and 1 are compared at the ends of the balance and with a large scale, mode 2 against
 * colours computed by Python, and refused calls must leave the earlier pixels in place.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "registration3d/engine/ColorKey2D.h"
#include "tests/support/run_python.h"

namespace {

// Key pixel (column j, row i from the bottom) as blue, green, red.
struct Pixel {
    int b, g, r;
    bool operator==(const Pixel&) const = default;
};
Pixel At(const ColorKey2D& key, int j, int i) {
    // Rows are stepped by the bitmap's own line length, which may include padding, not by 3 x
    // width.
    const uint8_t* p = key.keyBitmap.GetBits() + size_t(i) * key.keyBitmap.GetBytesPerLine() + 3 * j;
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST(ColorKey2D, ModeThreeChangesNothing) {
    ColorKey2D key;
    ASSERT_TRUE(key.SetKeyMode(1, 0.25f, 1.5f, true));
    const Pixel before = At(key, 200, 30);
    // Balance and scale differ from the accepted call, so a refusal that stored part of its
    // arguments would show.
    EXPECT_FALSE(key.SetKeyMode(3, 0.9f, 0.1f, true));
    EXPECT_EQ(key.iMode, 1);
    EXPECT_EQ(key.fBalance, 0.25f);
    EXPECT_EQ(key.fScale, 1.5f);
    EXPECT_EQ(At(key, 200, 30), before);
}

TEST(ColorKey2D, BalanceOneFollowsTheReferenceZeroTheTarget) {
    ColorKey2D key;
    ASSERT_TRUE(key.SetKeyMode(0, 1.0f, 1.0f, true));
    for (int j : {0, 77, 255}) {
        for (int i : {0, 128, 255}) EXPECT_EQ(At(key, j, i), At(key, j, 0)) << j << "," << i;
        const RGBQUAD& r = key.referenceTable.GetColorTable()[j];
        EXPECT_EQ(At(key, j, 0), (Pixel{r.rgbBlue, r.rgbGreen, r.rgbRed}));
    }
    // Without this, a table of one single colour would satisfy the loop above.
    EXPECT_NE(At(key, 0, 0), At(key, 255, 0));
    ASSERT_TRUE(key.SetKeyMode(0, 0.0f, 1.0f, true));
    for (int i : {0, 100, 255})
        for (int j : {0, 128, 255}) EXPECT_EQ(At(key, j, i), At(key, 0, i)) << j << "," << i;
    EXPECT_NE(At(key, 0, 10), At(key, 0, 250));  // the target's colour table varies
    // The scale brightens and saturates.
    ASSERT_TRUE(key.SetKeyMode(1, 0.0f, 100.0f, true));
    EXPECT_EQ(At(key, 0, 255), (Pixel{255, 255, 255}));
}

// The factor 4 spreads the quarter circle of non-negative x and y over the full hue range. At j =
// i = 255 both are 0.5: 45 degrees x 4 = 180, length 0.7071, and 0.7071 x 255 = 180.3 gives green
// and blue of 180.
TEST(ColorKey2D, HueWheelCornersAreColorsysColours) {
    ColorKey2D key;
    ASSERT_TRUE(key.SetKeyMode(2, 0.5f, 1.0f, true));
    // The corners: (x, y) = (j / 255 x b, (1 - b) x i / 255); hue = 4 atan2(y, x), value the
    // length at most 1.
    const std::string out = tq::test::RunPython(R"(
import colorsys, math
for j, i in [(0, 0), (255, 0), (0, 255), (255, 255), (128, 64)]:
    x, y = j / 255 * 0.5, 0.5 * i / 255
    h = (math.degrees(math.atan2(y, x)) * 4) % 360
    v = min(1.0, math.hypot(x, y))
    r, g, b = colorsys.hsv_to_rgb(h / 360, 1.0, v)
    print(j, i, int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5))
)",
                                                {});
    std::istringstream lines(out);
    int j, i, r, g, b, n = 0;
    while (lines >> j >> i >> r >> g >> b) {
        const Pixel p = At(key, j, i);
        EXPECT_NEAR(p.r, r, 1) << j << "," << i;
        EXPECT_NEAR(p.g, g, 1) << j << "," << i;
        EXPECT_NEAR(p.b, b, 1) << j << "," << i;
        ++n;
    }
    // The loop ends at the first failed read, so without this count empty output from Python would
    // pass unnoticed.
    EXPECT_EQ(n, 5) << out;
    EXPECT_EQ(At(key, 0, 0), (Pixel{0, 0, 0}));
    const Pixel cyan = At(key, 255, 255);  // hue 180 at value 0.71
    EXPECT_EQ(cyan.r, 0);
    EXPECT_NEAR(cyan.g, 180, 1);
    EXPECT_NEAR(cyan.b, 180, 1);
}

TEST(ColorKey2D, NeedsTwoFullTables) {
    ColorKey2D key;
    ASSERT_TRUE(key.SetKeyMode(0, 0.5f, 1.0f, true));
    const Pixel before = At(key, 10, 10);
    key.targetTable.Create(SIZE{4, 4}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);  // no table
    // The changed balance would make a rebuild visible in the pixel compared below.
    key.fBalance = 0.0f;
    EXPECT_FALSE(key.BuildBitmap());
    EXPECT_EQ(At(key, 10, 10), before);
}
