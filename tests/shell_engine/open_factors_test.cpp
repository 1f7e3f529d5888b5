/*
 * Checks how opening a dataset derives its pixel sizes and down-sampling factors, and how one
 * volume takes over the layout of another. Resolutions in pixels per metre become sizes in
 * millimetres, and these feed the factors together with the image dimensions. The last case works
 * on VolumeBuffer directly and checks that the layout is copied but no voxel memory.
 */
#include <gtest/gtest.h>

#include "core/VolumeBuffer.h"
#include "shell/engine/open_factors.h"
#include "shell/engine/volume_layout.h"

namespace {

TEST(OpenFactors, PixelSizesFromTheResolutions) {
    struct Case {
        int32_t xPels, yPels;
        float px, py;
    };
    // The vertical size comes from the vertical resolution; a header without one takes x's
    // instead of dividing by zero.
    for (const Case& c : {Case{0, 0, 1.0f, 1.0f}, Case{2000, 0, 0.5f, 0.5f},
                          Case{2000, 4000, 0.5f, 0.25f}, Case{0, 4000, 1.0f, 0.25f}}) {
        // The size is 1000 divided by the resolution: 2000 per metre gives 0.5 and 4000 gives
        // 0.25. Without a horizontal resolution x becomes 1.0 and does not borrow from y.
        OpenFactorInput input;
        input.xPelsPerMeter = c.xPels;
        input.yPelsPerMeter = c.yPels;
        float px = 0, py = 0;
        OpenPixelSizes(input, px, py);
        EXPECT_FLOAT_EQ(px, c.px) << c.xPels << " " << c.yPels;
        EXPECT_FLOAT_EQ(py, c.py) << c.xPels << " " << c.yPels;
    }
}

TEST(OpenFactors, DownSampledOnlyBeyondTheLimitWhenAsked) {
    OpenFactorInput big;
    big.width = 2048;
    big.height = 2048;
    big.imageCount = 1024;
    const AxisFactors halved = OpenDatasetFactors(big);
    EXPECT_EQ(halved.x, 2);
    EXPECT_EQ(halved.y, 2);
    EXPECT_EQ(halved.z, 2);

    // Each variant lifts one condition: the option, the recognised flag or the size. Any one of
    // them is enough to keep the factors at 1.
    OpenFactorInput off = big;
    off.alwaysDownsample = false;
    OpenFactorInput unrecognised = big;
    unrecognised.recognised = false;
    OpenFactorInput within = big;
    within.width = 1024;
    within.height = 1024;
    within.imageCount = 512;
    for (const OpenFactorInput& input : {off, unrecognised, within}) {
        const AxisFactors f = OpenDatasetFactors(input);
        // Packs the three factors into one number, so 111 means that x, y and z are all 1.
        EXPECT_EQ(f.x * 100 + f.y * 10 + f.z, 111);
    }
}

TEST(OpenFactors, HeaderWithoutVerticalResolutionGivesFiniteFactors) {
    OpenFactorInput input;
    input.width = 4000;
    input.height = 4000;
    input.imageCount = 2000;
    input.xPelsPerMeter = 100000;  // 0.01 mm
    input.yPelsPerMeter = 0;
    const AxisFactors f = OpenDatasetFactors(input);
    // Equal factors follow from y taking over the horizontal size of 0.01 mm; the images are
    // square, so nothing else sets the axes apart.
    EXPECT_GT(f.x, 1);
    EXPECT_EQ(f.x, f.y);
}

TEST(VolumeLayout, TargetDescribesTheSourceWithoutMemory) {
    VolumeBuffer source(3, 10, 4, 8, 1, 2, 3, 20, 8, 6, 2);
    source.scaleX = 0.5f;
    source.scaleZ = 2.0f;
    source.centreY = 7.5f;
    VolumeBuffer target(2, 5, 5, 4);
    // The target must own memory beforehand, otherwise the null pointers checked after the copy
    // would prove nothing.
    ASSERT_NE(target.data, nullptr);
    CopyVolumeLayout(source, target);
    EXPECT_EQ(target.data, nullptr);
    EXPECT_EQ(target.rows, nullptr);
    EXPECT_EQ(target.totalBytes, 0);
    EXPECT_EQ(target.samplesPerVoxel, 2);
    EXPECT_EQ(target.stride, source.stride);
    EXPECT_EQ(target.alignment, source.alignment);
    EXPECT_EQ(target.slices, 3);
    EXPECT_EQ(target.width, 10);
    EXPECT_EQ(target.gridWidth, 20);
    EXPECT_EQ(target.offsetZ, 3.0f);
    EXPECT_EQ(target.centreY, 7.5f);
    EXPECT_EQ(target.scaleX, 0.5f);
    EXPECT_EQ(target.scaleZ, 2.0f);
}

}  // namespace
