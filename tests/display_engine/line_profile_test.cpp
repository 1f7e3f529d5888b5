/*
 * Tests the line profile, which samples the picture between two points into curves owned by the
 * caller. Each test prepares a window with a bitmap and pixel data, attaches curves through the
 * window's pointers, then calls UpdateLineProfile and reads the curves. The cases cover a plain
 * 16-bit slice, a processed picture beside a saved one, and a blend of target and reference
 * channels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/engine/CCurve.h"
#include "display/engine/ImageWindowModel.h"

namespace {

constexpr int kW = 128, kH = 8;

// The largest value, at x = 127, is 38107 and fits 16 bits. The 8-bit bitmap cannot hold these
// numbers, so a matching curve proves that the source image was read.
uint16_t Value(int x) { return static_cast<uint16_t>(x * 300 + 7); }

// A 16-bit slice whose row 3 rises along x.
void ShowSlice(ImageWindowModel& win, CCurve& curve) {
    win.dib.Create({kW, kH}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    // The 16-bit source image has to exist before SetSliceData, which refuses a 16-bit slice
    // without one.
    win.CreateDisplayImage(2);
    std::vector<uint16_t> slice(kW * kH);
    for (int x = 0; x < kW; ++x) slice[3 * kW + x] = Value(x);
    ASSERT_EQ(win.SetSliceData(slice.data(), kW, kH, kH, 2, 0, 65535, 0, 50), 1);
    // The window writes through this pointer, so the curve must be alive during every
    // UpdateLineProfile call.
    win.pCurve = &curve;
}

TEST(LineProfile, ShortLineGivesNoProfile) {
    ImageWindowModel win;
    CCurve curve(5, "x", "y");
    ShowSlice(win, curve);
    const POINT a{10, 3}, b{11, 4};  // 1.4 pixels
    EXPECT_EQ(win.UpdateLineProfile(&a, &b, nullptr), 0);
    EXPECT_EQ(curve.n, 0);
    EXPECT_EQ(win.UpdateLineProfile(&a, nullptr, nullptr), 0);
}

TEST(LineProfile, RawAndCalibratedValuesAlongAHundredPixels) {
    ImageWindowModel win;
    CCurve curve;
    ShowSlice(win, curve);
    const POINT a{0, 3}, b{100, 3};
    ASSERT_NE(win.UpdateLineProfile(&a, &b, nullptr), 0);
    // The end point is not sampled: from 0 to 100 the curve holds pixels 0 to 99.
    ASSERT_EQ(curve.n, 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(curve.x[i], static_cast<float>(i));
        EXPECT_EQ(curve.y[i], Value(i)) << i;
    }
    // Calibration is raw * scale + offset, applied when the profile is taken, so no new slice is
    // needed. Pixel 10 holds 3007 and becomes 2.007.
    win.bValueCalibrated = 1;
    win.fValueScale = 0.001f;
    win.fValueOffset = -1;
    ASSERT_NE(win.UpdateLineProfile(&a, &b, nullptr), 0);
    for (int i = 0; i < 100; ++i) EXPECT_FLOAT_EQ(curve.y[i], Value(i) * 0.001f - 1) << i;
}

TEST(LineProfile, ProcessedPictureIsComparedWithTheSavedOne) {
    ImageWindowModel win;
    CCurve shown, saved;
    win.dib.Create({kW, kH}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    win.bExtended = 1;
    win.CreateDisplayImage(1);
    std::vector<uint8_t> slice(kW * kH, 50);
    // On row 2 the shown picture peaks at 100 and the saved one at 200. The shown curve is
    // multiplied by 200 / 100, turning the background of 50 into 100, while the saved curve keeps
    // its values.
    slice[2 * kW + 20] = 100;
    ASSERT_EQ(win.SetSliceData(slice.data(), kW, kH, kH, 1, 0, 255, 0, 50), 1);
    win.pSavedImg8 = std::make_unique<ImageWindowModel::Image8>(kW, kH, 4);
    win.pSavedImg8->rows[2][30] = 200;
    win.bCompareSaved = 1;
    win.pCurve = &shown;
    win.pCurveSaved = &saved;
    const POINT a{0, 2}, b{64, 2};
    ASSERT_NE(win.UpdateLineProfile(&a, &b, nullptr), 0);
    ASSERT_EQ(saved.n, 64);
    EXPECT_FLOAT_EQ(shown.y[20], 200);  // raised twofold to the saved peak
    EXPECT_FLOAT_EQ(shown.y[0], 100);
    EXPECT_FLOAT_EQ(saved.y[30], 200);
}

TEST(LineProfile, BlendFillsTheCurvesOfWeightedTargetChannels) {
    ImageWindowModel win;
    std::vector<std::vector<uint16_t>> channels(3, std::vector<uint16_t>(kW * kH));
    std::vector<uint8_t> reference(kW * kH, 40);
    // Only row 1 is filled, the row the profile runs along; channel c rises by 10 * (c + 1) a
    // pixel.
    for (int c = 0; c < 3; ++c)
        for (int x = 0; x < kW; ++x) channels[c][kW + x] = static_cast<uint16_t>(x * 10 * (c + 1));
    const void* target[] = {channels[0].data(), channels[1].data(), channels[2].data()};
    const void* refs[] = {reference.data()};
    ASSERT_TRUE(win.LoadChannels(3, kW, kH, 2, target, nullptr, 0, 1));
    ASSERT_TRUE(win.LoadChannels(1, kW, kH, 1, refs, nullptr, 1, 0));
    // Channel numbers start at 1 here, while pChannelCurve starts at 0: channel 2 with weight 0 is
    // the one whose curve c1 stays empty.
    win.SetChannelWeight(0, 2, 0);
    win.SetChannelWeight(50, 3, 0);
    win.SetChannelWindow(0, 510, 0, 0, 1, 50, 0, nullptr);
    win.SetChannelWindow(100, 1100, 0, 0, 3, 50, 0, nullptr);
    win.dib.Create({kW, kH}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    win.bRgb = 1;
    float scale = 0;
    ASSERT_EQ(win.ComposeDisplay(2, 0, &scale, 0, 65535, 0, 50, nullptr, nullptr), 1);
    CCurve curve, c0, c1, c2;
    win.pCurve = &curve;
    win.pChannelCurve[0] = &c0;
    win.pChannelCurve[1] = &c1;
    win.pChannelCurve[2] = &c2;
    const POINT a{0, 1}, b{100, 1};
    ASSERT_NE(win.UpdateLineProfile(&a, &b, nullptr), 0);
    EXPECT_EQ(c1.n, 0);
    ASSERT_EQ(c0.n, 100);
    ASSERT_EQ(c2.n, 100);
    ASSERT_EQ(curve.n, 100);
    EXPECT_FLOAT_EQ(curve.y[7], 40);  // the reference's first channel, unmapped 8-bit
    // Window 0 to 510: x = 10 holds 100 and gives 50, and x = 51 holds exactly 510 and reaches
    // 255.
    for (int x : {0, 10, 51, 60})
        EXPECT_FLOAT_EQ(c0.y[x], x * 10 >= 510 ? 255.0f : x * 10 * 255.0f / 510) << x;
    // Window 100 to 1100: 90 falls below it and gives 0, 600 gives 127.5 without rounding, and
    // 1200 gives 255. The weight of 50 does not scale the curve.
    for (int x : {0, 3, 20, 40}) {
        const float v = x * 30.0f;
        EXPECT_FLOAT_EQ(c2.y[x], v > 1100  ? 255.0f
                                 : v < 100 ? 0.0f
                                           : (v - 100) * 255.0f / 1000)
            << x;
    }
}

}  // namespace
