/*
 * Checks the byte sizes of the three orthogonal plane buffers and the choice of the volume they
 * are computed from. DescribePlaneSource reduces the document state to a row length, height, slice
 * count and sample size, and ComputePlaneSizes multiplies these into the sizes.
 */
#include <gtest/gtest.h>

#include "document/engine/DocumentState.h"
#include "document/engine/plane_buffers.h"

namespace {

// Row samples already include the colour channels, so only the zy plane, which has no row in it,
// needs the factor 3. In the last row 2^40 * 2^40 does not fit in size_t, and the size becomes 0
// instead of a wrapped number.
TEST(PlaneBuffers, SizesFromTheVolume) {
    struct Case {
        PlaneSource source;
        size_t xy, xz, zy;
    } cases[] = {
        {{1536, 400, 300, 1, true}, 1536u * 400, 1536u * 300, 400u * 300 * 3},  // colour on disk
        {{256, 256, 100, 2, false}, 256u * 256 * 2, 256u * 100 * 2, 256u * 100 * 2},
        {{0, 0, 0, 0, false}, 0, 0, 0},
        {{64, 32, 0, 1, false}, 64u * 32, 0, 0},
        {{INT64_C(1) << 40, INT64_C(1) << 40, 2, 1, false},
         0,
         size_t{1} << 41,
         size_t{1} << 41},  // no wrap
    };
    for (const Case& c : cases) {
        const PlaneSizes sizes = ComputePlaneSizes(c.source);
        EXPECT_EQ(sizes.xy, c.xy);
        EXPECT_EQ(sizes.xz, c.xz);
        EXPECT_EQ(sizes.zy, c.zy);
    }
}

TEST(PlaneBuffers, SourceIsTheVolumeInMemoryOrTheDiskBufferOfTheViewMode) {
    DocumentState state;
    state.memMgr.width = 30;
    state.memMgr.height = 20;
    state.memMgr.pageCount = 10;
    state.memMgr.bytesPerPixel = 2;
    state.memMgr2.width = 3;
    state.memMgr2.height = 2;
    state.memMgr2.pageCount = 1;
    state.memMgr2.bytesPerPixel = 1;
    PlaneSource s = DescribePlaneSource(state);
    EXPECT_EQ(s.rowSamples, 30);
    EXPECT_EQ(s.slices, 10);
    EXPECT_EQ(s.bytesPerSample, 2);
    state.iViewMode = kView3DVoi;
    EXPECT_EQ(DescribePlaneSource(state).rowSamples, 3);
    // The view mode is still VOI, so the volume in memory takes precedence over memMgr2. Its row
    // is 7 pixels of 3 samples, hence 21.
    state.pImg3D = std::make_unique<VolumeBuffer>(5, 7, 6, 0, 0, 0, 0, 0, 0, 0, 3);
    state.bImg3DInRam = 1;
    s = DescribePlaneSource(state);
    EXPECT_EQ(s.rowSamples, 21);
    EXPECT_EQ(s.height, 6);
    EXPECT_EQ(s.slices, 5);
    EXPECT_EQ(s.bytesPerSample, 1);
}

}  // namespace
