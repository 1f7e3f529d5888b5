/*
 * Checks the pixel and grey-range arithmetic behind saved registration images on small
 * hand-computed buffers. One group narrows a channel through a display window and carries its
 * calibrated range along, the other forms a signed difference of two images, centred on mid-grey,
 * with a range of its own. The mapping, narrowing and difference routines overwrite the buffer
 * they are given, so inputs are rebuilt between calls; MapSideForDifference writes to a separate
 * output instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "registration3d/engine/reg_save_pixels.h"

TEST(RegSavePixels, SixteenToEightBitMapPacksInPlace) {
    // Results are cut, not rounded: 2000 in 1000...3000 gives 1000 x 255 / 2000 = 127.5, stored as
    // 127, and 2999 gives 254.87, stored as 254. Values outside the window clamp to 0 or 255.
    struct Case {
        uint16_t v;
        int lo, hi;
        uint8_t out;
    };
    const Case cases[] = {
        {0, 0, 65535, 0},        {65535, 0, 65535, 255}, {32768, 0, 65535, 127},
        {1000, 1000, 3000, 0},   {3000, 1000, 3000, 255}, {2000, 1000, 3000, 127},
        {1001, 1000, 3000, 0},   {2999, 1000, 3000, 254}, {500, 1000, 3000, 0},
        {4000, 1000, 3000, 255},
    };
    std::vector<uint16_t> pixels;
    for (const Case& c : cases) pixels.push_back(c.v);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " through " << c.lo << "..." << c.hi);
        // All pixels are equal, so the byte at index size - 1 holds the last packed result;
        // reading it shows that the loop reached the end of the buffer.
        std::vector<uint16_t> buffer(pixels.size(), c.v);
        RegGreyRange none;
        MapChannel16To8(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size(), c.lo, c.hi,
                        none);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(buffer.data())[buffer.size() - 1], c.out);
    }
    // Packing: byte i is pixel i.
    std::vector<uint16_t> buffer = pixels;
    RegGreyRange none;
    MapChannel16To8(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size(), 0, 65535, none);
    const uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer.data());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 127);
}

TEST(RegSavePixels, GreyRangesFollowCalibrationAndWindow) {
    RegGreyRange r = ChannelGreyRange(0.05f, -1000.0f, 2);
    EXPECT_FALSE(r.Present());
    r = ChannelGreyRange(1.0f, -1000.0f, 2);
    // The range is the calibrated value of the smallest and largest sample: 1 x 0 - 1000 and 1 x
    // 65535 - 1000.
    EXPECT_EQ(r.low, -1000);
    EXPECT_EQ(r.high, 64535);
    const PrivateImageBlock block = r.Block();
    EXPECT_EQ(block.low, -1000);
    EXPECT_EQ(block.high, 64535);
    EXPECT_EQ(block.density, 0);
    EXPECT_FALSE(HasPrivateBlockTag(block));
    // A window narrows the range in proportion, integer divisions.
    std::vector<uint16_t> px(4, 0);
    // The zero pixels do not matter here, r does. Both ends are computed from the range before
    // narrowing, giving 12107 and 25214; using the new low for the high end would shift it.
    MapChannel16To8(reinterpret_cast<uint8_t*>(px.data()), px.size(), 13107, 26214, r);
    EXPECT_EQ(r.low, -1000 + 65535 * 13107 / 65535);
    EXPECT_EQ(r.high, -1000 + 65535 * 26214 / 65535);

    RegGreyRange eight = ChannelGreyRange(2.0f, 10.0f, 1);
    EXPECT_EQ(eight.high, 520);
    std::vector<uint8_t> p8 = {0, 50, 100, 150, 255};
    // 100 lies halfway, 50 x 255 / 100 = 127.5, cut to 127. The low end moves by 510 x 50 / 255 =
    // 100, from 10 to 110.
    MapChannel8(p8.data(), p8.size(), 50, 150, eight);
    EXPECT_EQ(p8, (std::vector<uint8_t>{0, 0, 127, 255, 255}));
    EXPECT_EQ(eight.low, 10 + 510 * 50 / 255);
    // The full window changes neither pixels nor range; an empty one changes nothing.
    std::vector<uint8_t> same = {0, 50, 255};
    RegGreyRange kept{1, 2};
    MapChannel8(same.data(), same.size(), 0, 255, kept);
    MapChannel8(same.data(), same.size(), 9, 9, kept);
    EXPECT_EQ(same, (std::vector<uint8_t>{0, 50, 255}));
}

TEST(RegSavePixels, DifferenceClampsAndItsRangeNeedsMatchingCalibration) {
    std::vector<uint16_t> t = {100, 0, 65535, 40000}, r = {100, 65535, 0, 30000};
    // Computes t - r + 32768 into t, clamped to 16 bits: 40000 - 30000 gives 42768, and 0 - 65535
    // stops at 0. The 8-bit form uses 128 as its middle.
    FormDifference16(t.data(), r.data(), t.size());
    EXPECT_EQ(t, (std::vector<uint16_t>{32768, 0, 65535, 42768}));
    std::vector<uint8_t> t8 = {10, 0, 255}, r8 = {10, 255, 0};
    FormDifference8(t8.data(), r8.data(), t8.size());
    EXPECT_EQ(t8, (std::vector<uint8_t>{128, 0, 255}));

    const RegHuCalibration hu{1.0f, -1000.0f};
    RegGreyRange d = DifferenceGreyRange(true, hu, hu, 2);
    const int64_t range = 64535 - -1000;
    EXPECT_EQ(d.high, int32_t(double(range * 32767 / 65535) + 0.5));
    // Adding 0.5 and then cutting towards zero rounds positive values but lifts whole negative
    // ones: -32768 becomes -32767.
    EXPECT_EQ(d.low, int32_t(double(range * 32768 / -65535) + 0.5));
    d = DifferenceGreyRange(true, {2.0f, 0.0f}, {2.0f, 0.0f}, 1);
    EXPECT_EQ(d.high, 254);  // 510 x 127 / 255 = 254, + 0.5
    EXPECT_EQ(d.low, -255);  // 510 x 128 / -255 = -256, + 0.5, whole part
    // No range results when the flag is false, when the two offsets differ, or when both slopes
    // are 0.
    EXPECT_FALSE(DifferenceGreyRange(false, hu, hu, 2).Present());
    EXPECT_FALSE(DifferenceGreyRange(true, hu, {1.0f, -999.0f}, 2).Present());
    EXPECT_FALSE(DifferenceGreyRange(true, {0.0f, 0.0f}, {0.0f, 0.0f}, 2).Present());

    std::vector<uint16_t> wide = {0, 65535, 256, 1000};
    NarrowForDifference(reinterpret_cast<uint8_t*>(wide.data()), wide.size());
    const uint8_t* n = reinterpret_cast<uint8_t*>(wide.data());
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], 255);
    EXPECT_EQ(n[2], 0);  // 256 x 0.0038910506 is below 1
    EXPECT_EQ(n[3], 3);
}

TEST(RegSavePixels, SidesReadFromDiskNarrowedForADifference) {
    int lo = 5000, hi = 1000;
    // A window whose low end lies above its high end is replaced by the full range; a valid one is
    // kept unless the flag is true.
    DifferenceSideWindow(false, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 65535);
    lo = 1000, hi = 3000;
    DifferenceSideWindow(false, lo, hi);
    EXPECT_EQ(lo, 1000);
    DifferenceSideWindow(true, lo, hi);
    EXPECT_EQ(hi, 65535);
    const std::vector<uint16_t> in = {999, 1000, 2000, 2999, 3000};
    std::vector<uint8_t> out(in.size());
    // Unlike MapChannel16To8, this mapping gives 128 for the midpoint 127.5 and 255 for 254.87.
    MapSideForDifference(in.data(), out.data(), in.size(), 1000, 3000);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 128, 255, 255}));
}
