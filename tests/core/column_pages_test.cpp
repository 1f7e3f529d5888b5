#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

#include "core/MemManager.h"
#include "core/MemPageView.h"
#include "tests/support/temp_dir.h"

namespace {

uint8_t Byte(int x, int y, int z) { return uint8_t(x * 7 + y * 13 + z * 29 + (x >> 5)); }

// A store of rowBytes-byte rows (aligned to 4) whose byte b of row y of page z is Byte(b, y, z).
void Fill(MemManager& store, int slices, int rowBytes, int height, uint32_t bytesPerPixel) {
    ASSERT_TRUE(store.Create(slices, SIZE{int32_t(rowBytes / bytesPerPixel), height}, 4,
                             bytesPerPixel, nullptr));
    std::vector<uint8_t> page(store.pageSize);
    for (int z = 0; z < slices; ++z) {
        for (int y = 0; y < height; ++y)
            for (int b = 0; b < rowBytes; ++b) page[size_t(y) * store.stride + b] = Byte(b, y, z);
        ASSERT_TRUE(store.TransferPage(z, 0, 0, page.data(), 1, nullptr));
    }
}

}  // namespace

// Column x of the copy is, slice after slice, the voxel at x of every row: the sagittal plane as
// the pages hold it. The cases span blocks of pages (the last one short), columns split among
// files and chunks, padded rows and voxels of one, two, three and six bytes.
TEST(ColumnPages, EveryColumnIsTheVoxelsOfThatColumnInEverySliceAndRow) {
    const struct {
        int slices, width, height;
        uint32_t bytesPerPixel, samples;
    } cases[] = {
        {150, 37, 29, 1, 1},    // blocks of 64 slices: 64, 64, 22
        {60, 300, 1024, 2, 1},  // one block, each file's columns in chunks of 34
        {7, 11, 5, 1, 3},
        {9, 13, 6, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " x " << c.slices
                                          << ", " << c.bytesPerPixel * c.samples << " bytes");
        const int rowBytes = int(c.width * c.samples * c.bytesPerPixel);
        const uint32_t voxel = c.samples * c.bytesPerPixel;
        MemManager store;
        Fill(store, c.slices, rowBytes, c.height, c.bytesPerPixel);
        ASSERT_EQ(store.BuildColumns(voxel), 1);
        std::vector<uint8_t> plane(size_t(c.slices) * c.height * voxel);
        // Columns all across the width, so that every file of the copy is read.
        std::vector<uint8_t> expected(plane.size());
        for (int x = 0; x < c.width; x = x + 1 + c.width / 40) {
            for (int z = 0; z < c.slices; ++z)
                for (int y = 0; y < c.height; ++y)
                    for (uint32_t k = 0; k < voxel; ++k)
                        expected[(size_t(z) * c.height + y) * voxel + k] =
                            Byte(int(x * voxel + k), y, z);
            std::fill(plane.begin(), plane.end(), 0xAB);
            ASSERT_EQ(store.ReadColumns(x, voxel, 0, c.slices, plane.data()), 1) << x;
            ASSERT_EQ(plane, expected) << x;
        }
        ASSERT_EQ(store.ReadColumns(c.width - 1, voxel, 0, c.slices, plane.data()), 1);
        EXPECT_EQ(plane.back(), Byte(int(c.width * voxel - 1), c.height - 1, c.slices - 1));
        // A run of slices lands at the buffer's start.
        const int first = c.slices / 3, count = c.slices - first;
        ASSERT_EQ(store.ReadColumns(1, voxel, first, count, plane.data()), 1);
        EXPECT_EQ(plane[0], Byte(int(voxel), 0, first));
        EXPECT_EQ(plane[(size_t(count) * c.height - 1) * voxel],
                  Byte(int(voxel), c.height - 1, c.slices - 1));
    }
}

// Nothing is read from a copy that is missing, of other voxels, or outside the volume.
TEST(ColumnPages, ReadsOutsideTheCopyAreRefused) {
    MemManager store;
    Fill(store, 5, 16, 4, 1);
    std::vector<uint8_t> plane(5 * 4 * 2);
    EXPECT_EQ(store.ReadColumns(0, 1, 0, 5, plane.data()), 0);  // not made yet
    ASSERT_EQ(store.BuildColumns(1), 1);
    EXPECT_EQ(store.ReadColumns(0, 2, 0, 5, plane.data()), 0);
    EXPECT_EQ(store.ReadColumns(16, 1, 0, 5, plane.data()), 0);
    EXPECT_EQ(store.ReadColumns(-1, 1, 0, 5, plane.data()), 0);
    EXPECT_EQ(store.ReadColumns(3, 1, 1, 5, plane.data()), 0);
    EXPECT_EQ(store.ReadColumns(3, 1, -1, 2, plane.data()), 0);
    EXPECT_EQ(store.ReadColumns(15, 1, 4, 1, plane.data()), 1);
    EXPECT_EQ(store.BuildColumns(0), 0);
    MemManager empty;
    EXPECT_EQ(empty.BuildColumns(1), 0);
}

// The copy holds the pages as they were when it was made: a write through either road (a whole
// page, or a writable view given back) retires it until it is made again, and a closed store has
// none.
TEST(ColumnPages, AWriteToThePagesRetiresTheCopyUntilItIsMadeAgain) {
    MemManager store;
    Fill(store, 6, 8, 3, 1);
    std::vector<uint8_t> plane(6 * 3), page(store.pageSize, 0x5A);
    ASSERT_EQ(store.BuildColumns(1), 1);
    ASSERT_EQ(store.ReadColumns(2, 1, 0, 6, plane.data()), 1);

    ASSERT_TRUE(store.TransferPage(4, 0, 0, page.data(), 1, nullptr));
    EXPECT_EQ(store.ReadColumns(2, 1, 0, 6, plane.data()), 0);
    ASSERT_EQ(store.BuildColumns(1), 1);
    ASSERT_EQ(store.ReadColumns(2, 1, 0, 6, plane.data()), 1);
    EXPECT_EQ(plane[4 * 3 + 1], 0x5A);
    EXPECT_EQ(plane[3 * 3 + 1], Byte(2, 1, 3));

    {
        MemPageView view;
        ASSERT_TRUE(view.AttachPage(&store, 1, 0, 0, 0, nullptr));
        EXPECT_EQ(store.ReadColumns(2, 1, 0, 6, plane.data()), 1);  // nothing written yet
        view.plane8.rows[2][2] = 0x33;
    }
    EXPECT_EQ(store.ReadColumns(2, 1, 0, 6, plane.data()), 0);
    ASSERT_EQ(store.BuildColumns(1), 1);
    ASSERT_EQ(store.ReadColumns(2, 1, 0, 6, plane.data()), 1);
    EXPECT_EQ(plane[1 * 3 + 2], 0x33);

    store.Close();
    EXPECT_EQ(store.ReadColumns(2, 1, 0, 6, plane.data()), 0);
}
