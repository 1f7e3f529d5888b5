// The grid resampler against scipy's bilinear interpolation, and its edge rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "registration2d/engine/ResampleImage.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

// A random source, and for every destination pixel whose source position lies inside the
// bilinear area (x in [0, w - 1), y in [0, h - 1)) scipy's order-1 value plus 0.5 truncated, else
// -1. Arguments: source w h spp, source centre and pixel size, destination w h, centre and
// pixel size, maximum value, output base.
constexpr const char* kExpected = R"(
import sys, numpy as np
from scipy import ndimage
a = sys.argv[1:]
sw, sh, spp = int(a[0]), int(a[1]), int(a[2])
scx, scy, sp = float(a[3]), float(a[4]), float(a[5])
dw, dh = int(a[6]), int(a[7])
dcx, dcy, dp = float(a[8]), float(a[9]), float(a[10])
top = int(a[11]); out = a[12]
rng = np.random.default_rng(7)
src = rng.integers(0, top + 1, size=(sh, sw, spp))
dtype = np.uint8 if top == 255 else np.uint16
src.astype(dtype).tofile(out + '_src.raw')
i, j = np.mgrid[0:dh, 0:dw].astype(np.float64)
x = scx + (j - dcx) * (dp / sp)
y = scy + (i - dcy) * (dp / sp)
inside = (x >= 0) & (x < sw - 1) & (y >= 0) & (y < sh - 1)
exp = np.full((dh, dw, spp), -1, dtype=np.int64)
for q in range(spp):
    v = ndimage.map_coordinates(src[:, :, q].astype(np.float64), [y, x], order=1)
    exp[:, :, q] = np.where(inside, np.floor(v + 0.5), -1)
exp.astype(np.int32).tofile(out + '_exp.raw')
)";

template <typename T>
void CompareWithScipy(int sw, int sh, int spp, float sp, int dw, int dh, float dp, int top) {
    tq::test::TempDir dir;
    const std::string base = dir.file("pair");
    const float scx = sw * 0.5f, scy = sh * 0.5f, dcx = dw * 0.5f, dcy = dh * 0.5f;
    auto s = [](double v) { return std::to_string(v); };
    tq::test::RunPython(kExpected, {std::to_string(sw), std::to_string(sh), std::to_string(spp),
                                    s(scx), s(scy), s(sp), std::to_string(dw),
                                    std::to_string(dh), s(dcx), s(dcy), s(dp),
                                    std::to_string(top), base});
    const std::string src = tq::test::ReadFileBytes(base + "_src.raw");
    const std::string exp = tq::test::ReadFileBytes(base + "_exp.raw");
    ASSERT_EQ(src.size(), size_t(sw) * sh * spp * sizeof(T));
    ASSERT_EQ(exp.size(), size_t(dw) * dh * spp * 4);
    std::vector<T> source(size_t(sw) * sh * spp), out(size_t(dw) * dh * spp, 0);
    std::memcpy(source.data(), src.data(), src.size());
    std::vector<int32_t> expected(size_t(dw) * dh * spp);
    std::memcpy(expected.data(), exp.data(), exp.size());
    const RegImageGeometry from{sw, sh, spp, 0, scx, scy, sp, sp};
    const RegImageGeometry to{dw, dh, spp, 0, dcx, dcy, dp, dp};
    if constexpr (sizeof(T) == 1)
        ASSERT_TRUE(ResampleImage8(source.data(), out.data(), from, to));
    else
        ASSERT_TRUE(ResampleImage16(source.data(), out.data(), from, to));
    int compared = 0;
    for (size_t k = 0; k < expected.size(); ++k) {
        if (expected[k] < 0) continue;
        ++compared;
        // Single against double precision may part at an exact half.
        EXPECT_NEAR(double(out[k]), double(expected[k]), 1.0) << k;
    }
    EXPECT_GT(compared, dw * dh * spp / 3);
}

}  // namespace

TEST(ResampleImage, EightBitGreyMatchesScipyInside) {
    CompareWithScipy<uint8_t>(37, 29, 1, 0.010f, 60, 45, 0.007f, 255);
}

TEST(ResampleImage, EightBitColourMatchesScipyInside) {
    CompareWithScipy<uint8_t>(21, 17, 3, 0.010f, 40, 30, 0.005f, 255);
}

TEST(ResampleImage, SixteenBitMatchesScipyInside) {
    CompareWithScipy<uint16_t>(33, 25, 1, 0.012f, 30, 22, 0.013f, 65535);
}

TEST(ResampleImage, LastRowAndColumnRules) {
    // The identity: rows above the last copy their last column; the last row copies columns
    // 0 .. w - 2 only, so its last pixel keeps the destination's value.
    const uint8_t src[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t out[9] = {};
    const RegImageGeometry g{3, 3, 1, 0, 1.5f, 1.5f, 1, 1};
    ASSERT_TRUE(ResampleImage8(src, out, g, g));
    const uint8_t expected[9] = {1, 2, 3, 4, 5, 6, 7, 8, 0};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(out[k], expected[k]) << k;

    // Half a pixel on: the other rows mix and their last column (x = 2.5 truncated) copies;
    // the last row rounds (x = 0.5 -> column 1) and takes only columns 0 .. w - 2.
    uint16_t src16[9] = {100, 200, 300, 400, 500, 600, 700, 800, 900};
    uint16_t out16[12];
    std::fill(out16, out16 + 12, uint16_t(7));
    const RegImageGeometry from{3, 3, 1, 0, 2.0f, 1.5f, 1, 1};
    const RegImageGeometry to{4, 3, 1, 0, 1.5f, 1.5f, 1, 1};
    ASSERT_TRUE(ResampleImage16(src16, out16, from, to));
    const uint16_t expected16[12] = {150, 250, 300, 7, 450, 550, 600, 7, 800, 7, 7, 7};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(out16[k], expected16[k]) << k;
}

TEST(ResampleImage, PositionsBeforeTheFirstPixelStayUntouched) {
    // Source x = j - 1.5, y = i - 1: truncation would fold x = -0.5 onto column 0 and
    // extrapolate (1.5 x 10 - 0.5 x 20 = 5).
    const uint8_t src[4] = {10, 20, 30, 40};
    uint8_t out[12] = {};
    const RegImageGeometry from{2, 2, 1, 0, 1.0f, 1.0f, 1, 1};
    const RegImageGeometry to{4, 3, 1, 0, 2.5f, 2.0f, 1, 1};
    ASSERT_TRUE(ResampleImage8(src, out, from, to));
    // The last row still rounds -0.5 half up onto column 0.
    const uint8_t expected[12] = {0, 0, 0, 0, 0, 0, 15, 20, 0, 30, 0, 0};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(out[k], expected[k]) << k;
}
