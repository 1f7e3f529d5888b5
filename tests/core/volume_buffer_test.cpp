/*
 * Checks the memory layout of VolumeBuffer and the slab rows computed from it. Allocation and
 * wrapping both build a table of row pointers over one block, ordered slice by slice, with a
 * stride that depends on width, samples, sample size and alignment. The tests follow a record
 * through allocation, wrapping of foreign memory, copying of geometry, release and refusal, and
 * check which fields each step resets or keeps. The slab tests then fill rows with values that
 * reveal the slice and sample they came from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/VolumeBuffer.h"

// The arguments after the record are slices, width, height, samples apart: 3 slices of 5 x 2
// voxels make 6 rows. A row holds 5 or 10 bytes and is rounded up to the alignment, so 5 becomes 8
// and 10 becomes 12 at alignment 4. The alignments 6, 16, 0 and -2 are not taken: they are stored
// as 1 and the rows stay unpadded.
TEST(VolumeBuffer, AllocationStrideFollowsTheAlignmentRule) {
    struct Case {
        int32_t alignment;
        bool sixteen;
        int32_t stride, storedAlignment;
    } cases[] = {
        {4, false, 8, 4}, {4, true, 12, 4},  {6, false, 5, 1}, {16, false, 5, 1},
        {0, false, 5, 1}, {-2, true, 10, 1}, {8, true, 16, 8}, {2, false, 6, 2},
    };
    for (const Case& c : cases) {
        VolumeBuffer v;
        const int ok = c.sixteen ? AllocateVolume16(&v, 3, 5, 2, c.alignment, 0, 0, 0, 0, 0, 0, 1)
                                 : AllocateVolume8(&v, 3, 5, 2, c.alignment, 0, 0, 0, 0, 0, 0, 1);
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(v.stride, c.stride) << c.alignment;
        EXPECT_EQ(v.alignment, c.storedAlignment) << c.alignment;
        EXPECT_EQ(v.totalBytes, int64_t{6} * c.stride);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(v.rows[k], static_cast<uint8_t*>(v.data) + k * c.stride);
        // Slice 2, row 1 is entry 2 * 2 + 1 = 5 of the row table.
        EXPECT_EQ(v.Row8(2, 1), v.rows[5]);
    }
}

TEST(VolumeBuffer, AllocationSetsGridCentreAndScales) {
    VolumeBuffer v;
    v.scaleX = 0.5f;
    // A grid size of 0 takes the volume's own size, so gridWidth becomes 10, while the 300 given
    // for the slices is kept. The centre is half the grid, not half the volume: 300 / 2 = 150
    // although only 100 slices are held. Three samples a voxel make the stride 10 * 3 = 30.
    ASSERT_EQ(AllocateVolume8(&v, 100, 10, 20, 1, 1.5f, 2.5f, 3.5f, 0, 0, 300, 3), 1);
    EXPECT_EQ(v.gridWidth, 10);
    EXPECT_EQ(v.centreX, 5.0f);
    EXPECT_EQ(v.gridSlices, 300);
    EXPECT_EQ(v.centreZ, 150.0f);
    EXPECT_EQ(v.offsetZ, 3.5f);
    EXPECT_EQ(v.stride, 30);
    EXPECT_EQ(v.scaleX, 0.0f);  // a fresh buffer's voxel size is unknown
    EXPECT_EQ(v.scaleY, 1.0f);
    EXPECT_EQ(v.scaleZ, 1.0f);
    const uint8_t* p = static_cast<uint8_t*>(v.data);
    // The step of 997 bytes is no multiple of the 30-byte stride, so the samples fall on changing
    // columns of the 60000 bytes.
    for (int64_t i = 0; i < v.totalBytes; i += 997) EXPECT_EQ(p[i], 0);
}

TEST(VolumeBuffer, ZeroDimensionsKeepAnExistingVolumeAndOverflowIsRefused) {
    VolumeBuffer v;
    ASSERT_EQ(AllocateVolume8(&v, 2, 4, 4, 1, 0, 0, 0, 0, 0, 0, 1), 1);
    void* data = v.data;
    // A zero dimension reports success yet changes nothing, so a result of 1 alone does not prove
    // that a volume of the requested size exists.
    EXPECT_EQ(AllocateVolume8(&v, 0, 4, 4, 1, 0, 0, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(AllocateVolume16(&v, 2, 0, 4, 1, 0, 0, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(v.data, data);

    // 2^31 x 2^31 x 2^31 x 2 bytes does not fit 64 bits: refused, never under-allocated.
    EXPECT_EQ(AllocateVolume16(&v, INT32_MAX, INT32_MAX, INT32_MAX, 1, 0, 0, 0, 0, 0, 0, 3), 0);
    // Unlike a zero dimension, a refused size costs the record its earlier volume. Callers must
    // not use old row pointers after a result of 0.
    EXPECT_EQ(v.rows, nullptr);
    EXPECT_EQ(v.totalBytes, 0);
    // Fits 64 bits but not this machine.
    EXPECT_EQ(AllocateVolume8(&v, 1 << 20, 1 << 20, 1 << 10, 1, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(v.rows, nullptr);
    EXPECT_EQ(AllocateVolume8(&v, -3, 4, 4, 1, 0, 0, 0, 0, 0, 0, 1), 0);
}

TEST(VolumeBuffer, WrapLaysRowsOverTheCallersMemoryWithoutOwningIt) {
    std::vector<uint16_t> voxels(10 * 4 * 3 * 2, 7);
    {
        VolumeBuffer v;
        // Wrapping takes width, height, slices, samples, alignment, whereas allocation starts with
        // the slices. Here 10 bytes pad to 12, the total is 12 * 4 * 3 = 144, and the last row
        // starts at 11 * 12 = 132.
        ASSERT_EQ(v.Wrap8(reinterpret_cast<uint8_t*>(voxels.data()), 10, 4, 3, 1, 4), 1);
        EXPECT_EQ(v.stride, 12);
        EXPECT_EQ(v.totalBytes, 144);
        EXPECT_EQ(v.rows[11], reinterpret_cast<uint8_t*>(voxels.data()) + 132);
        EXPECT_EQ(v.centreX, 5.0f);
        EXPECT_EQ(v.centreY, 2.0f);
        EXPECT_EQ(v.centreZ, 1.5f);
        EXPECT_EQ(v.notOwned, 1);
        EXPECT_EQ(v.scaleX, 0.0f);

        ASSERT_EQ(v.Wrap16(voxels.data(), 10, 4, 3, 1, 3), 1);
        EXPECT_EQ(v.alignment, 1);
        EXPECT_EQ(v.stride, 20);
        EXPECT_EQ(v.totalBytes, 240);
        // A null pointer is refused, and the record also loses the rows of the wrap before it.
        EXPECT_EQ(v.Wrap8(nullptr, 10, 4, 3, 1, 1), 0);
        EXPECT_EQ(v.rows, nullptr);
        ASSERT_EQ(v.Wrap16(voxels.data(), 10, 4, 3, 1, 6), 1);
        EXPECT_EQ(v.alignment, 1);
    }
    // The record is gone; the caller's voxels are intact and still writable.
    voxels.back() = 9;
    EXPECT_EQ(voxels.front(), 7);
}

TEST(VolumeBuffer, WrapResetsTheOffsetsLeftByAnAllocation) {
    std::vector<uint8_t> voxels(6 * 5 * 4);
    // The offsets and the 40 x 50 x 60 grid differ from what the wrap must set, so a value left
    // over from the allocation would show.
    VolumeBuffer v(2, 3, 3, 1, 1.5f, 2.5f, 3.5f, 40, 50, 60, 1);
    ASSERT_EQ(v.offsetZ, 3.5f);
    ASSERT_EQ(v.Wrap8(voxels.data(), 6, 5, 4, 1, 1), 1);
    EXPECT_EQ(v.offsetX, 0.0f);
    EXPECT_EQ(v.offsetY, 0.0f);
    EXPECT_EQ(v.offsetZ, 0.0f);
    EXPECT_EQ(v.gridWidth, 6);
    EXPECT_EQ(v.gridSlices, 4);
}

TEST(VolumeBuffer, CopyGeometryReleasesTheTargetFirst) {
    VolumeBuffer source(30, 50, 40, 1, 1, 2, 3, 64, 64, 64, 1);
    source.scaleX = 0.02f;
    source.scaleZ = 2.0f;
    // Half of the grid height would be 32; 7.5 proves that the centre is copied and not worked out
    // again.
    source.centreY = 7.5f;
    VolumeBuffer target(2, 4, 4, 1, 0, 0, 0, 0, 0, 0, 1);
    target.CopyGeometry(source);
    // The small target's rows must not be walked with the source's dimensions: it holds none.
    EXPECT_EQ(target.rows, nullptr);
    EXPECT_EQ(target.data, nullptr);
    EXPECT_EQ(target.totalBytes, 0);
    EXPECT_EQ(target.width, 50);
    EXPECT_EQ(target.height, 40);
    EXPECT_EQ(target.slices, 30);
    EXPECT_EQ(target.gridSlices, 64);
    EXPECT_EQ(target.offsetY, 2.0f);
    EXPECT_EQ(target.centreY, 7.5f);
    EXPECT_EQ(target.scaleX, 0.02f);
    EXPECT_EQ(target.scaleZ, 2.0f);
    ASSERT_EQ(AllocateVolume8(&target, target.slices, target.width, target.height, 1, 0, 0, 0, 0, 0,
                              0, 1),
              1);
    // This is the last byte of the last row, so the new block must really have the copied size of
    // 30 slices of 50 x 40.
    target.Row8(29, 39)[49] = 1;
}

TEST(VolumeBuffer, ReleaseKeepsGridOffsetsAndCentre) {
    VolumeBuffer v(4, 6, 8, 1, 1, 2, 3, 12, 16, 20, 1);
    ASSERT_NE(v.rows, nullptr);
    v.Release();
    EXPECT_EQ(v.rows, nullptr);
    EXPECT_EQ(v.width, 0);
    EXPECT_EQ(v.gridSlices, 20);
    EXPECT_EQ(v.offsetY, 2.0f);
    // Still half of the 20 grid slices, although the volume's own dimensions are gone.
    EXPECT_EQ(v.centreZ, 10.0f);
    EXPECT_EQ(v.scaleX, 0.0f);
    EXPECT_EQ(v.scaleZ, 1.0f);
    v.Release();  // safe on an empty record
}

TEST(VolumeBuffer, SlabRowWindowsAndReductions) {
    VolumeBuffer v(6, 3, 2, 1);
    // The tens give the slice and the units the column, so a result names its source: 40 is slice
    // 4, column 0.
    for (int z = 0; z < 6; ++z)
        for (int x = 0; x < 3; ++x) v.Row8(z, 1)[x] = static_cast<uint8_t>(10 * z + x);
    // The types are 1 for the maximum, 2 for the minimum and 3 for the mean. The window starts
    // count / 2 slices before the given one: slice 2 with count 4 covers 0..3, with mean (0 + 10 +
    // 20 + 30) / 4 = 15.
    struct Case {
        int32_t slice, count, type;
        uint8_t expected0;
    } cases[] = {
        {2, 1, 3, 20},                 // one slice: the row itself
        {2, 5, 1, 40},                 // slices 0..4
        {2, 5, 2, 0},  {0, 5, 1, 20},  // clipped to slices 0..2
        {5, 4, 2, 30},                 // even count: slices 3..6, clipped at the end
        {5, 4, 1, 50}, {2, 4, 3, 15},  // slices 0..3: mean 15
    };
    uint8_t out[3];
    for (const Case& c : cases) {
        ASSERT_TRUE(v.GetSlabRow(out, c.slice, c.count, 1, c.type, nullptr));
        EXPECT_EQ(out[0], c.expected0) << c.slice << " " << c.count << " " << c.type;
        EXPECT_EQ(out[2], c.expected0 + 2);
    }
    // The mean rounds halves up: 10 and 11 give 11.
    v.Row8(0, 0)[0] = 10;
    v.Row8(1, 0)[0] = 11;
    ASSERT_TRUE(v.GetSlabRow(out, 1, 2, 0, 3, nullptr));
    EXPECT_EQ(out[0], 11);
}

TEST(VolumeBuffer, ColourSlabRowsReduceEverySample) {
    // Two voxels of three samples: the last sample of the row must be reduced too, and each
    // channel on its own.
    VolumeBuffer v(4, 2, 1, 1, 0, 0, 0, 0, 0, 0, 3);
    // The largest value is 40 * 5 + 3 = 203, which still fits a byte. The step of 40 between
    // samples makes a mixed-up channel obvious.
    for (int z = 0; z < 4; ++z)
        for (int s = 0; s < 6; ++s) v.Row8(z, 0)[s] = static_cast<uint8_t>(40 * s + z);
    uint8_t out[6];
    ASSERT_TRUE(v.GetSlabRow(out, 2, 4, 0, 1, nullptr));  // slices 0..3
    for (int s = 0; s < 6; ++s) EXPECT_EQ(out[s], 40 * s + 3) << s;
    ASSERT_TRUE(v.GetSlabRow(out, 2, 4, 0, 3, nullptr));  // mean 1.5 rounds to 2
    for (int s = 0; s < 6; ++s) EXPECT_EQ(out[s], 40 * s + 2) << s;
}

TEST(ByteRun, Reductions) {
    const uint8_t bytes[] = {10, 200, 3, 90};
    EXPECT_EQ(ByteRunMax(bytes, 4), 200);
    EXPECT_EQ(ByteRunMin(bytes, 4), 3);
    EXPECT_FLOAT_EQ(ByteRunMean(bytes, 4), 75.75f);
    // A count of zero or less yields the first byte, so the pointer must lead to at least one
    // readable byte even then.
    EXPECT_EQ(ByteRunMax(bytes, 0), 10);
    EXPECT_EQ(ByteRunMin(bytes, -1), 10);
}

TEST(VolumeBuffer, AllocateLike8TakesTheLayoutAndOnlyThenCentreAndScales) {
    VolumeBuffer like(5, 7, 3, 4, 1, 2, 3, 20, 30, 40, 3);
    // These centres differ from the halves of the grid, 10 and 20, so copied values can be told
    // from computed ones.
    like.centreX = 1.5f;
    like.centreZ = 9.0f;
    like.scaleX = 0.02f;
    like.scaleZ = 2.0f;
    VolumeBuffer copy;
    ASSERT_EQ(copy.AllocateLike8(like), 1);
    EXPECT_EQ(copy.slices, 5);
    EXPECT_EQ(copy.width, 7);
    EXPECT_EQ(copy.height, 3);
    EXPECT_EQ(copy.stride, like.stride);  // samples and alignment kept: 21 bytes, 24 a row
    EXPECT_EQ(copy.samplesPerVoxel, 3);
    EXPECT_EQ(copy.gridHeight, 30);
    EXPECT_EQ(copy.offsetZ, 3.0f);
    EXPECT_EQ(copy.centreX, 1.5f);
    EXPECT_EQ(copy.centreZ, 9.0f);
    EXPECT_EQ(copy.scaleX, 0.02f);
    EXPECT_EQ(copy.scaleZ, 2.0f);
    copy.Row8(4, 2)[20] = 1;

    // A layout that cannot be had leaves the record empty, with its own centre and scales.
    VolumeBuffer huge;
    // The request is 2^90 voxels, beyond 64 bits, and huge itself holds no memory: only its fields
    // are filled in.
    huge.slices = huge.width = huge.height = 1 << 30;
    huge.alignment = 1;
    huge.centreX = 77.0f;
    VolumeBuffer target;
    EXPECT_EQ(target.AllocateLike8(huge), 0);
    EXPECT_EQ(target.rows, nullptr);
    EXPECT_NE(target.centreX, 77.0f);
}
