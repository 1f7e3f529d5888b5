/*
 * Checks the helpers that prepare and release 3D volumes: cropping a picture within its own
 * buffer, freeing a record's memory, reading a colour mark and setting display defaults. The crop
 * is tried on small pictures whose pixel values tell their position, so a wrong offset shows at
 * once. The release test builds a record owning several kinds of storage and looks at its slot
 * afterwards. The tests do not depend on each other.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/MemManager.h"
#include "platform/virtual_memory.h"
#include "registration3d/engine/reg3d_volumes.h"

TEST(CropInPlace, MovesTheRectangleToTheStartOrRefusesIt) {
    // Sizes and offsets are in pixels, the stride in bytes; x0 = 2 in a two-byte picture therefore
    // starts at byte 4.
    struct Case {
        int bpp, width, height, stride, x0, y0, w, h;
        bool ok;
        std::vector<uint8_t> head;  // the first bytes after the call
    };
    // Pixel (x, y) of the 4 x 3 image holds 10 y + x; two-byte pixels repeat it.
    const Case cases[] = {
        {1, 4, 3, 4, 1, 1, 2, 2, true, {11, 12, 21, 22}},
        // Rows that overlap their destination: a 3-wide crop from column 0 of row 0 onwards.
        {1, 4, 3, 4, 0, 0, 3, 3, true, {0, 1, 2, 10, 11, 12, 20, 21, 22}},
        {2, 4, 3, 8, 2, 0, 2, 2, true, {2, 2, 3, 3, 12, 12, 13, 13}},
        {1, 4, 3, 4, -1, 0, 2, 2, false, {0, 1, 2, 3}},
        {1, 4, 3, 4, 0, -1, 2, 2, false, {0, 1, 2, 3}},
        {1, 4, 3, 4, 3, 0, 2, 1, false, {0, 1, 2, 3}},
        {1, 4, 3, 4, 0, 2, 1, 2, false, {0, 1, 2, 3}},
    };
    // The refused rectangles start at -1 or run over an edge: 3 + 2 = 5 columns of 4, or 2 + 2 = 4
    // rows of 3.
    for (const Case& c : cases) {
        std::vector<uint8_t> image(size_t(c.stride) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int b = 0; b < c.bpp; ++b) image[y * c.stride + x * c.bpp + b] = uint8_t(10 * y + x);
        EXPECT_EQ(CropInPlace(image.data(), c.bpp, c.width, c.height, c.stride, c.x0, c.y0, c.w, c.h),
                  c.ok)
            << c.x0 << "," << c.y0;
        // After a crop the rows lie close together without the old stride. After a refusal the
        // first bytes must be as they were.
        EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + c.head.size()), c.head)
            << c.x0 << "," << c.y0;
    }
}

TEST(FreeImg3D, ReleasesBlocksAndEitherZeroesOrDeletesTheRecord) {
    // Both ways must release the blocks; they differ in whether the slot keeps an emptied record
    // for reuse or becomes null.
    for (bool deleteRecord : {false, true}) {
        auto slot = std::make_unique<Img3DRecord>();
        slot->width = 7;
        slot->memoryOutput = static_cast<uint8_t*>(VirtualAllocBlock(4096));
        slot->diskOutput = new MemManager;
        slot->ownHistogram = std::make_unique<float[]>(256);
        // This pointer looks into the array the record owns, so it has to be cleared together with
        // it or it would dangle.
        slot->histogram = slot->ownHistogram.get();
        FreeImg3D(slot, deleteRecord);
        if (deleteRecord) {
            EXPECT_EQ(slot, nullptr);
        } else {
            ASSERT_NE(slot, nullptr);
            // The width was 7, so 0 shows that plain fields are reset as well as pointers.
            EXPECT_EQ(slot->width, 0);
            EXPECT_EQ(slot->memoryOutput, nullptr);
            EXPECT_EQ(slot->diskOutput, nullptr);
            EXPECT_EQ(slot->histogram, nullptr);
        }
    }
    std::unique_ptr<Img3DRecord> empty;
    FreeImg3D(empty, true);  // an empty slot is no fault
}

TEST(ChannelColour, ColourMarkBytesAreBlueGreenRedInMemory) {
    const uint32_t fallback = 0xAAEDE39D;
    const uint32_t colour = ChannelColour("200 100 50", fallback);
    // The text gives red, green, blue, but on a little-endian machine 50 must be the lowest byte:
    // the value is 0xAAC86432.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&colour);
    EXPECT_EQ(bytes[0], 50);
    EXPECT_EQ(bytes[1], 100);
    EXPECT_EQ(bytes[2], 200);
    EXPECT_EQ(bytes[3], 0xAA);  // the default's fourth byte stays
    // Two numbers are not a colour; the whole default comes back, with no partly replaced bytes.
    EXPECT_EQ(ChannelColour("200 100", fallback), fallback);
    EXPECT_EQ(ChannelColour("", fallback), fallback);
}

TEST(InitPreloadedRecord, StartsWithTheFullWindowAndCutsTheLabel) {
    Img3DRecord r;
    // Two bytes per voxel open the window up to 65535. The label of 40 characters is cut to 31,
    // leaving room for the closing zero.
    InitPreloadedRecord(r, 2, std::string(40, 'x'), 0xFFFFFF);
    EXPECT_EQ(r.displayLow, 0);
    EXPECT_EQ(r.displayHigh, 65535);
    EXPECT_EQ(r.scaleUpper, 255);
    EXPECT_EQ(r.gamma, 50);
    EXPECT_EQ(r.weight, 100);
    EXPECT_EQ(std::string(r.label), std::string(31, 'x'));
    // The same record is set up again with one byte per voxel, so the upper limit has to fall from
    // 65535 to 255 and the old label must go.
    InitPreloadedRecord(r, 1, "Bone", 1);
    EXPECT_EQ(r.displayHigh, 255);
    EXPECT_STREQ(r.label, "Bone");
}
