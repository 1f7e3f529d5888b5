/*
 * Checks the arithmetic of saving a box slab by slab: the first file index, how many slices come
 * out, which source block a slab needs and how that block lies in the binned grid. The slab test
 * follows the order of use: VoiSlabPart gives a slab's origin and size, VoiSlabBounds turns these
 * into the block to load, and VoiSlabLayoutOf describes the block in binned voxels. The other
 * tests cover the grey mapping decision, the progress texts and the in-place flip of a slice.
 */
#include "export/engine/voi_save_runs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "export/engine/slice_series.h"

namespace {

TEST(VoiSaveRuns, IndexBaseByOrientation) {
    struct Case {
        int orientation, first;
        float resizeZ;
        vec3 origin, size;
        int expected;
    };
    // The last argument of the call, 100, is the height H. Orientation 0 takes the base from the
    // first index, so an origin of z = 5 changes nothing. Orientation 1 looks at the far end in y:
    // 45 + 60 = 105 gives 6, but ending at 100 gives 0. Orientation 2 looks at a negative x
    // origin.
    const Case cases[] = {
        {0, 7, 2.0f, {0, 0, 0}, {10, 10, 10}, 4},   // trunc(7 / 2 + 0.5)
        {0, 0, 1.0f, {0, 0, 5}, {10, 10, 10}, 0},
        {1, 0, 1.0f, {0, 45, 0}, {10, 60, 10}, 6},  // origin.y + size.y = H + 5
        {1, 0, 1.0f, {0, 30, 0}, {10, 70, 10}, 0},  // ends at the top exactly
        {2, 0, 1.0f, {-3, 0, 0}, {10, 10, 10}, 3},
        {2, 0, 1.0f, {2, 0, 0}, {10, 10, 10}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiIndexBase(c.orientation, c.first, c.resizeZ, c.origin, c.size, 100),
                  c.expected)
            << c.orientation << " " << c.origin.x << " " << c.origin.y;
}

TEST(VoiSaveRuns, OutputSlicesSlabPartsAndBinnedGrid) {
    VoiSaveGeometry g;
    g.orientation = 1;
    g.size = vec3(40, 25, 30);
    g.origin = vec3(4, 10, 0);
    g.resize[0] = g.resize[1] = 2;
    g.width = 64;
    g.height = 48;
    g.count = 30;
    g.centre = vec3(32, 24, 15);
    EXPECT_EQ(VoiOutputSlices(g), 13);  // 25 / 2 rounded half away from zero

    vec3 origin, size;
    // Start 5 and count 3 are in output slices, which run along y in this orientation. With a
    // factor of 2 the slab starts at 10 + 5 x 2 = 20 and is 6 source rows thick; x and z keep the
    // whole box.
    VoiSlabPart(g, 5, 3, origin, size);
    EXPECT_EQ(origin.y, 20);
    EXPECT_EQ(size.y, 6);
    EXPECT_EQ(size.x, 40);

    // Unturned: the 3-voxel border, x on whole words of 4 binned voxels (8 source pixels), y
    // on whole binned voxels, each clamped to the series.
    vec3 bo, b;
    // In x, 4 - 3 = 1 goes down to 0 and 44 + 3 = 47 goes up to 48. In y, 17 goes down to 16 and
    // 29 up to 30, which makes 14 rows. In z the border is cut off at 0 and 30.
    ASSERT_TRUE(VoiSlabBounds(g, origin, size, bo, b));
    EXPECT_EQ(bo.x, 0);
    EXPECT_EQ(b.x, 48);
    EXPECT_EQ(bo.y, 16);
    EXPECT_EQ(b.y, 14);
    EXPECT_EQ(bo.z, 0);
    EXPECT_EQ(b.z, 30);
    // Block and grid are divided by the factors: 48 / 2 = 24 wide, 14 / 2 = 7 high, starting at
    // binned row 16 / 2 = 8. The grid covers the whole series, 64 / 2 by 48 / 2, not just the
    // block. With the box ending at 10 + 50 = 60, it grows to 30 rows.
    const VoiSlabLayout layout = VoiSlabLayoutOf(g, bo, b);
    EXPECT_EQ(layout.width, 24);
    EXPECT_EQ(layout.height, 7);
    EXPECT_EQ(layout.slices, 30);
    EXPECT_EQ(layout.offset[1], 8);
    EXPECT_EQ(layout.grid[0], 32);
    EXPECT_EQ(layout.grid[1], 24);  // the coronal VOI ends below the top
    g.size.y = 50;                  // ... and now past it: the grid reaches its top
    EXPECT_EQ(VoiSlabLayoutOf(g, bo, b).grid[1], 30);

    // A VOI wholly outside the series has no block.
    g.origin = vec3(200, 0, 0);
    EXPECT_FALSE(VoiSlabBounds(g, g.origin, g.size, bo, b));
}

TEST(VoiSaveRuns, GreyMappingNeeded) {
    // Reducing 16-bit data to one byte needs a mapping even over the full range. For 8-bit data 0
    // to 255 changes nothing, so none is needed, and a low limit above the high one counts as no
    // range.
    EXPECT_TRUE(VoiGreyMappingNeeded(true, 1, 0, 65535));
    EXPECT_FALSE(VoiGreyMappingNeeded(true, 2, 100, 200));  // 16-bit TIFF keeps the range
    EXPECT_FALSE(VoiGreyMappingNeeded(false, 1, 0, 255));
    EXPECT_TRUE(VoiGreyMappingNeeded(false, 1, 0, 254));
    EXPECT_TRUE(VoiGreyMappingNeeded(false, 1, 1, 255));
    EXPECT_FALSE(VoiGreyMappingNeeded(false, 1, 200, 100));
}

TEST(VoiSaveRuns, RunTexts) {
    EXPECT_EQ(VoiFirstRunText("T", 0, 100, 100), "T Load data for the full volume ... ");
    EXPECT_EQ(VoiFirstRunText("T", 2, 100, 100), "T Load data for the full volume...");
    EXPECT_EQ(VoiFirstRunText("T", 0, 34, 100), "T Load data for the 1st 34 slices (of 100)... ");
    EXPECT_EQ(VoiFirstRunText("T", 1, 34, 100),
              "T Load data for the 1st 34 slices (100 in total)...");
    // Seconds are cut, 12.7 to 12, but minutes are rounded, 150 / 60 = 2.5 to 3.
    EXPECT_EQ(VoiLaterRunText("T", 0, 34, 100, 33, 12.7, 34),
              "T 34 of 100 slices (33%) saved in 12S. Load data for next 34 slices ...");
    EXPECT_EQ(VoiLaterRunText("T", 2, 68, 100, 67, 150, 32),
              "T 68 of 100 slices (67%) saved in 3M. Load data for next 32 slices...");
    // The saving text is made from the loading text before it, so the progress part survives; with
    // no earlier text it falls back to the full volume.
    EXPECT_EQ(VoiSaveRunText("T 34 of 100 slices (33%) saved in 12S. Load data for next 34 slices ...",
                             "T"),
              "T 34 of 100 slices (33%) saved in 12S. Save next 34 slices ...");
    EXPECT_EQ(VoiSaveRunText("", "T"), "T Save the full volume...");
}

TEST(VoiSaveRuns, FlipSliceMirrorsColumnsAndRows) {
    // 3 x 2 pixels of two bytes; rows bottom-up.
    const uint8_t in[12] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    const uint8_t expected[4][12] = {{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6},
                                     {3, 3, 2, 2, 1, 1, 6, 6, 5, 5, 4, 4},
                                     {4, 4, 5, 5, 6, 6, 1, 1, 2, 2, 3, 3},
                                     {6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1}};
    // Bit 0 of flip mirrors the columns and bit 1 reverses the rows, so 3 does both. The slice is
    // changed in place, which is why each pass starts from a new copy.
    for (int flip = 0; flip < 4; ++flip) {
        uint8_t pixels[12];
        std::memcpy(pixels, in, sizeof pixels);
        FlipSlice(pixels, 3, 2, 2, flip);
        EXPECT_EQ(std::memcmp(pixels, expected[flip], sizeof pixels), 0) << flip;
    }
}

}  // namespace
