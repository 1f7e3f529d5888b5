#include <gtest/gtest.h>

#include <cstring>

#include "platform/virtual_memory.h"
#include "registration3d/engine/common_matrix.h"

namespace {

ImgDscpGlobal Side(int w, int h, int slices, float pixelMm) {
    ImgDscpGlobal d;
    d.width = w;
    d.height = h;
    d.NrSlice = slices;
    d.pixelSizeX = d.pixelSizeY = d.pixelSizeZ = pixelMm;
    d.centreX = w * 0.5f;
    d.centreY = h * 0.5f;
    return d;
}

constexpr double kPlenty = 1e15;

}  // namespace

TEST(CommonMatrix, SnapsTheReferenceOnlyWithinOnePercentOfAnIntegerRatio) {
    struct Case {
        float target, reference, expected;
    };
    const Case cases[] = {
        {0.010f, 0.00502f, 0.00502f},  // ratio 1.992: left alone
        {0.010f, 0.00499f, 0.005f},    // ratio 2.004: exactly half
        {0.005f, 0.01002f, 0.010f},    // ratio 2.004 the other way: exactly twice
        {0.010f, 0.010f, 0.010f},
    };
    for (const Case& c : cases) {
        ImgDscpGlobal t = Side(10, 10, 10, c.target), r = Side(10, 10, 10, c.reference);
        SnapReferencePixelSizes(t, r);
        EXPECT_FLOAT_EQ(r.pixelSizeX, c.expected) << c.reference;
        EXPECT_FLOAT_EQ(r.pixelSizeZ, c.expected) << c.reference;
        EXPECT_FLOAT_EQ(t.pixelSizeX, c.target);
    }
}

TEST(CommonMatrix, TakesTheOtherSidesExtentOnlyFiveOrMorePixelsWider) {
    // 900 pixels of 12 um seen at 10 um are 1080: wider by more than 5.
    const ImgDscpGlobal wide = BuildCommonMatrix(Side(1000, 1000, 100, 0.010f), Side(900, 900, 50, 0.012f));
    EXPECT_EQ(wide.width, 1080);
    EXPECT_EQ(wide.height, 1080);
    EXPECT_FLOAT_EQ(wide.pixelSizeZ, 0.010f);
    EXPECT_EQ(wide.NrSlice, 100);
    EXPECT_FLOAT_EQ(wide.centreX, 540);
    // Two pixels wider: the defining side's width stays (rounded up to a multiple of 4).
    const ImgDscpGlobal near = BuildCommonMatrix(Side(102, 100, 10, 0.01f), Side(104, 102, 10, 0.01f));
    EXPECT_EQ(near.width, 104);  // 102 rounded up
    EXPECT_EQ(near.height, 100);
    // Z: the smaller origin, the farther end.
    ImgDscpGlobal a = Side(100, 100, 10, 0.01f), b = Side(100, 100, 10, 0.01f);
    b.zOrigin = 0.05f;
    const ImgDscpGlobal z = BuildCommonMatrix(a, b);
    EXPECT_FLOAT_EQ(z.zOrigin, 0);
    EXPECT_EQ(z.NrSlice, 15);
}

TEST(CommonMatrix, ReducesPreviewsIntoTheBudget) {
    const ImgDscpGlobal cube = Side(1024, 1024, 1024, 0.01f);
    // N starts at 4: 2 x 256^3 is over 1.6 budgets, so 5 gives 208 x 205 x 205.
    const PreviewSize p = ReducePreviews(cube, 2, 256, kPlenty);
    EXPECT_EQ(p.n, 5);
    EXPECT_EQ(p.x, 208);
    EXPECT_EQ(p.y, 205);
    EXPECT_EQ(p.z, 205);
    // Little free memory lowers the budget: 90 % of 2 x 128^3 bytes for two bytes a voxel.
    const PreviewSize small = ReducePreviews(cube, 2, 256, 2.0 * 128 * 128 * 128 / 0.9);
    EXPECT_GE(small.n, 8);
    // A matrix that fits keeps its own pixels (N = 1), however wide against the budget's side.
    const ImgDscpGlobal fits = Side(400, 100, 100, 0.01f);
    const PreviewSize whole = ReducePreviews(fits, 1, 256, kPlenty);
    EXPECT_EQ(whole.n, 1);
    EXPECT_EQ(whole.x, 400);
    EXPECT_EQ(whole.z, 100);
    EXPECT_DOUBLE_EQ(ChannelBytes(2, 4), 2);  // colour counts one byte
    EXPECT_DOUBLE_EQ(ChannelBytes(3, 2), 6);
}

TEST(CommonMatrix, PreviewRecordIsCentredAndZeroed) {
    ImgDscpGlobal side = Side(100, 80, 40, 0.02f);
    side.bytesPerPixel = 2;
    side.rangeMax = 3;
    ImgDscpGlobal common = Side(200, 160, 80, 0.01f);
    common.zOrigin = 0.1f;
    Img3DRecord r;
    r.memoryOutput = static_cast<uint8_t*>(VirtualAllocBlock(16));  // an earlier block goes
    ASSERT_TRUE(PreparePreviewRecord(r, &side, common, PreviewSize{2, 100, 80, 40}));
    EXPECT_EQ(r.pImgDscpGlobal, &side);
    EXPECT_EQ(r.outputKind, 2);
    EXPECT_EQ(r.stride, 200);
    EXPECT_FLOAT_EQ(r.pixelSizeX, 0.02f);
    EXPECT_FLOAT_EQ(r.pixelSizeZ, 0.02f);
    EXPECT_FLOAT_EQ(r.startX, 50);
    EXPECT_FLOAT_EQ(r.offsetX, 0);  // same extent: no offset
    EXPECT_FLOAT_EQ(r.zOriginSlices, 10);
    EXPECT_FLOAT_EQ(r.rangeMax, 3);
    ASSERT_NE(r.memoryOutput, nullptr);
    const size_t bytes = size_t(100) * 80 * 40 * 2;
    EXPECT_EQ(r.memoryOutput[0], 0);
    EXPECT_EQ(r.memoryOutput[bytes - 1], 0);
    VirtualFreeBlock(r.memoryOutput);
}
