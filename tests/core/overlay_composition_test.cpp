#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/OverlaySetup.h"

namespace {

// Primary and secondaries of one size on one grid: pixel (i, j) of the primary is pixel (i, j)
// of slice a of the secondaries.
OverlaySetup SameGrid(int w, int h, int secondaries, int slices) {
    OverlaySetup s;
    s.primaryWidth = s.secondaryWidth = uint16_t(w);
    s.primaryHeight = s.secondaryHeight = uint16_t(h);
    s.secondaryCount = uint8_t(secondaries);
    s.secondarySliceCount = uint16_t(slices);
    s.secondaryBytes = 1;
    return s;
}

}  // namespace

TEST(OverlayPackChannel, NarrowsSixteenBitSlicesThroughTheRange) {
    OverlaySetup s = SameGrid(6, 1, 1, 4);
    s.secondaryBytes = 2;
    const std::vector<uint16_t> values{100, 200, 150, 99, 201, 0xAB12};
    struct Case {
        const char* name;
        bool range;
        uint16_t low, high;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"range", true, 100, 200, {0, 255, 127, 0, 255, 255}},  // 50 * 255 / 100 = 127.5
        {"degenerate", true, 150, 150, {0, 255, 255, 0, 255, 255}},
        {"high bytes", false, 0, 0, {0, 0, 0, 0, 0, 0xAB}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> slice = values, next = values;
        std::vector<uint8_t> packed(6, 0);
        ASSERT_EQ(s.PackChannel(packed.data(), 0, slice.data(), c.range ? &c.low : nullptr,
                                c.range ? &c.high : nullptr, next.data(), 1),
                  1)
            << c.name;
        EXPECT_EQ(packed, c.expected) << c.name;
    }
    std::vector<uint16_t> slice = values;
    std::vector<uint8_t> packed(6, 0);
    EXPECT_EQ(s.PackChannel(packed.data(), 0, slice.data(), nullptr, nullptr, nullptr, 1), 0);
}

TEST(OverlayResampleToPrimary, SliceWeightsAndTheLastSlice) {
    OverlaySetup s = SameGrid(2, 2, 2, 3);
    s.secondaryFirstIndex = 4;
    s.zoomZ = 2;  // primary slice a shows secondary slice a / 2
    const std::vector<uint8_t> lower{10, 20, 30, 40}, upper{30, 40, 50, 60};
    std::vector<uint8_t> packed(8, 7);
    // Primary 9: f = 4.5, half of each slice; channel 1 takes the odd bytes.
    ASSERT_EQ(s.ResampleToPrimary(packed.data(), 9, lower.data(), upper.data(), 1), 1);
    EXPECT_EQ(packed, (std::vector<uint8_t>{7, 20, 7, 30, 7, 40, 7, 50}));
    // Primary 12: f = 6, the last slice, taken alone.
    ASSERT_EQ(s.ResampleToPrimary(packed.data(), 12, lower.data(), upper.data(), 0), 1);
    EXPECT_EQ(packed, (std::vector<uint8_t>{10, 20, 20, 30, 30, 40, 40, 50}));
    // Primary 14 (f = 7) and 7 (f = 3.5) lie outside: nothing written.
    std::vector<uint8_t> untouched(8, 9);
    EXPECT_EQ(s.ResampleToPrimary(untouched.data(), 14, lower.data(), upper.data(), 0), 0);
    EXPECT_EQ(s.ResampleToPrimary(untouched.data(), 7, lower.data(), upper.data(), 0), 0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(8, 9));
}

TEST(OverlayResampleToPrimary, LastRowAndColumnInterpolateAlongOneAxisOutsideStaysBlack) {
    OverlaySetup s = SameGrid(4, 4, 1, 1);
    s.shiftX = s.shiftY = 0.5f;  // every sample half a pixel right and down
    std::vector<uint8_t> slice(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) slice[y * 4 + x] = uint8_t(10 * x + 100 * (y % 2));
    std::vector<uint8_t> packed(16, 0);
    ASSERT_EQ(s.ResampleToPrimary(packed.data(), 0, slice.data(), slice.data(), 0), 1);
    EXPECT_EQ(packed[1 * 4 + 1], 65);        // inside: (10 + 20 + 110 + 120) / 4
    EXPECT_EQ(packed[1 * 4 + 3], 80);        // last column: between rows only
    EXPECT_EQ(packed[3 * 4 + 1], 115);       // last row: between columns only
    EXPECT_EQ(packed[3 * 4 + 3], 130);       // the corner itself
    s.shiftX = 1.5f;                          // the last column now falls outside
    std::vector<uint8_t> shifted(16, 0);
    ASSERT_EQ(s.ResampleToPrimary(shifted.data(), 0, slice.data(), slice.data(), 0), 1);
    EXPECT_EQ(shifted[0 * 4 + 3], 0);
    EXPECT_EQ(shifted[0 * 4 + 2], 80);
}

TEST(OverlayBlend, WeightedSumsAndDefaultColours) {
    // One pixel, five secondaries; only the fifth is lit, and without colours it is black.
    OverlaySetup s = SameGrid(1, 1, 5, 1);
    for (uint8_t& w : s.weight) w = 255;
    const uint8_t packed5[5] = {0, 0, 0, 0, 200};
    uint8_t rgb[3] = {1, 1, 1};
    ASSERT_EQ(s.Blend(rgb, packed5, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);

    // Without a primary, Overlay and Regulate are the same weighted sum: colour x value x
    // weight / 255, saturating.
    s = SameGrid(2, 1, 2, 1);
    s.weight[1] = 255;
    s.weight[2] = 51;
    const uint8_t packed[4] = {1, 2, 100, 0};
    const RGBQUAD colors[2] = {{10, 100, 200, 0}, {255, 0, 50, 0}};
    uint8_t overlay[6], regulate[6];
    s.blendMode = 0;
    ASSERT_EQ(s.Blend(overlay, packed, nullptr, colors, nullptr, nullptr), 1);
    s.blendMode = 3;
    ASSERT_EQ(s.Blend(regulate, packed, nullptr, colors, nullptr, nullptr), 1);
    for (int b = 0; b < 6; ++b) EXPECT_EQ(overlay[b], regulate[b]) << b;
    const uint8_t expected[6] = {112, 100, 220, 255, 255, 255};  // 10 + 255 x 2 x 0.2, ...
    for (int b = 0; b < 6; ++b) EXPECT_EQ(overlay[b], expected[b]) << b;

    // Default colours of secondaries 1 to 4, as blue, green, red bytes.
    s = SameGrid(1, 1, 4, 1);
    for (uint8_t& w : s.weight) w = 255;
    for (int k = 0; k < 4; ++k) {
        uint8_t one[4] = {}, out[3];
        one[k] = 1;
        ASSERT_EQ(s.Blend(out, one, nullptr, nullptr, nullptr, nullptr), 1);
        const uint8_t expected[4][3] = {{60, 200, 220}, {10, 200, 20}, {20, 20, 240},
                                        {240, 20, 20}};
        for (int b = 0; b < 3; ++b) EXPECT_EQ(out[b], expected[k][b]) << k;
    }
}

TEST(OverlayBlend, ModesWithAPrimary) {
    OverlaySetup s = SameGrid(3, 1, 1, 1);
    for (uint8_t& w : s.weight) w = 255;
    const uint8_t primary[3] = {1, 64, 0}, packed[3] = {2, 100, 200};
    const RGBQUAD color = {2, 100, 255, 0};
    struct Case {
        int mode;
        uint8_t expected[9];
    } cases[] = {
        // Overlay with all weights 255: half of each colour x value, saturating.
        {0, {130, 228, 255, 255, 255, 255, 200, 255, 255}},
        {1, {1, 1, 2, 64, 102, 163, 1, 78, 199}},
        {2, {1, 1, 2, 64, 112, 188, 1, 78, 199}},
        // Regulate: the gain grows with the primary's square; a black primary stays black.
        {3, {0, 0, 0, 64, 102, 163, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        s.blendMode = uint8_t(c.mode);
        uint8_t rgb[9], masks[3] = {9, 9, 9};
        ASSERT_EQ(s.Blend(rgb, packed, primary, &color, nullptr, masks), 1);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(rgb[k], c.expected[k]) << c.mode << " byte " << k;
        const uint8_t expectedMasks[3] = {0, uint8_t(c.mode == 3 ? 100 : 0), 0};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(masks[k], expectedMasks[k]) << c.mode;
    }
    // Regulate with primary weight 0 writes no mask.
    s.weight[0] = 0;
    uint8_t rgb[9], masks[3] = {9, 9, 9};
    ASSERT_EQ(s.Blend(rgb, packed, primary, &color, nullptr, masks), 1);
    EXPECT_EQ(masks[1], 0);
}
