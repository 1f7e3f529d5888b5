/*
 * Checks the in-place flip and row repacking, the rescaling of grey values to a window, the
 * conversion from float to 16 bits and the search for extremes. The inputs are a few pixels each,
 * so that every expected value can be worked out by hand. Refused calls are checked for leaving
 * their buffers untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "formats/pixel_conversions.h"

using Bytes = std::vector<unsigned char>;

TEST(FlipImage, MirrorAndRowReversal) {
    struct Case {
        int mirror, reverse;
        Bytes expected;
    };
    for (const auto& c : std::vector<Case>{{1, 1, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
                                           {0, 1, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
                                           {1, 0, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
                                           {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}) {
        Bytes image = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        // The arguments after the two flags are bytes per pixel, width, rows and pitch. With both
        // flags set, the whole 3 x 3 picture is reversed end to end.
        FlipImage(image.data(), c.mirror, c.reverse, 1, 3, 3, 3);
        EXPECT_EQ(image, c.expected) << "mirror " << c.mirror << " reverse " << c.reverse;
    }
}

TEST(FlipImage, MultiBytePixelsKeepTheirBytesAndPaddingStays) {
    // Two 3-byte pixels per row, pitch 8: the two padding bytes must not move.
    Bytes image = {1, 2, 3, 4, 5, 6, 0xA, 0xB, 7, 8, 9, 10, 11, 12, 0xC, 0xD};
    // Mirroring moves whole pixels and leaves the padding at the end of the row, so 10, 11, 12
    // keep their order. Reversing the rows swaps all 8 bytes, which is why 0xC, 0xD end up in the
    // first row.
    FlipImage(image.data(), 1, 1, 3, 2, 2, 8);
    EXPECT_EQ(image, (Bytes{10, 11, 12, 7, 8, 9, 0xC, 0xD, 4, 5, 6, 1, 2, 3, 0xA, 0xB}));
}

TEST(FlipImage, RowsLongerThanThePitchAreRefused) {
    Bytes image = {1, 2, 3, 4};
    // The first call needs 2 * 2 = 4 bytes a row but has a pitch of 2, the second has a negative
    // width, and the third has no image.
    FlipImage(image.data(), 1, 1, 2, 2, 2, 2);
    FlipImage(image.data(), 1, 1, 1, -2, 2, 2);
    FlipImage(nullptr, 1, 1, 1, 2, 2, 2);
    EXPECT_EQ(image, (Bytes{1, 2, 3, 4}));
}

TEST(RepackRows, ExpandThenCompactRestoresTheRows) {
    Bytes buffer(3 * 8, 0xEE);
    for (int i = 0; i < 15; ++i) buffer[i] = static_cast<unsigned char>(i + 1);
    // Rows grow from 5 to 8 bytes inside one buffer. Row 1 moves from offset 5 to 8 and would
    // cover the start of row 2 at offset 10, so the last row has to move first.
    ASSERT_EQ(RepackRows(buffer.data(), 0, 3, 8, 5, 1), 1);
    EXPECT_EQ(buffer, (Bytes{1,  2, 3, 4, 5,  0,  0,  0,  6,  7, 8, 9,
                             10, 0, 0, 0, 11, 12, 13, 14, 15, 0, 0, 0}));
    buffer[5] = buffer[13] = buffer[21] = 0x77;  // padding is dropped when compacting
    ASSERT_EQ(RepackRows(buffer.data(), 0, 3, 8, 5, 0), 1);
    // The 9 bytes behind the 15 packed ones are expected to be zero: compacting also clears the
    // tail that it frees.
    Bytes expected(24, 0);
    for (int i = 0; i < 15; ++i) expected[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(buffer, expected);
}

TEST(RepackRows, PackedPitchBeyondThePaddedOneIsRefused) {
    Bytes buffer(16, 5);
    EXPECT_EQ(RepackRows(buffer.data(), 0, 2, 8, 9, 1), 0);
    EXPECT_EQ(RepackRows(buffer.data(), 0, 2, 8, 9, 0), 0);
    EXPECT_EQ(RepackRows(buffer.data(), 0, 2, 8, -1, 0), 0);
    EXPECT_EQ(buffer, Bytes(16, 5));
}

TEST(RescaleWindow, MapsTheWindowOntoTheTopValue) {
    CImg<unsigned short, uint32_t> img(6, 1, 1);
    const unsigned short in[] = {0, 100, 200, 299, 300, 65535};
    std::copy(std::begin(in), std::end(in), img.rows[0]);
    // The value 200 gives (200 - 100) * 255 / 200 = 127.5, cut to 127, and 299 gives 253.7, cut to
    // 253. Values outside the window are held at 0 and 255.
    img.RescaleWindow(255, 100, 300, 0);
    const unsigned short out[] = {0, 0, 127, 253, 255, 255};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(img.rows[0][x], out[x]) << "pixel " << in[x];

    // -1 is the unsigned image's 65535, without overflowing the 32-bit product.
    CImg<unsigned short, float> wide(2, 1, 1);
    wide.rows[0][0] = 65534;
    wide.rows[0][1] = 32768;
    // A window of 0 to 65535 onto a top of 65535 must return each value unchanged. The product
    // 65534 * 65535 is already beyond a signed 32-bit integer.
    wide.RescaleWindow(-1, 0, 65535, 0);
    EXPECT_EQ(wide.rows[0][0], 65534);
    EXPECT_EQ(wide.rows[0][1], 32768);
}

TEST(RescaleWindow, EqualBoundsUseTheTypesRangeOnSignedImages) {
    CImg<short, int> img(4, 1, 1);
    const short in[] = {-32768, -1, 0, 32767};
    std::copy(std::begin(in), std::end(in), img.rows[0]);
    // With equal bounds the window becomes -32768 to 32767, which also avoids a division by zero.
    // Both -1 and 0 land on 127.
    img.RescaleWindow(255, 7, 7, 0);
    EXPECT_EQ(img.rows[0][0], 0);
    EXPECT_EQ(img.rows[0][1], (32767 * 255) / 65535);
    EXPECT_EQ(img.rows[0][2], (32768 * 255) / 65535);
    EXPECT_EQ(img.rows[0][3], 255);
}

TEST(FloatToUShort, WindowAndSum) {
    const float in[] = {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f};
    uint16_t out[6] = {};
    float sum = -5;
    // 0.25 * 65535 = 16383.75 is rounded to 16384, not cut. The sum replaces the old -5 and uses
    // the values before clamping, so -1 and 2 enter it in full.
    EXPECT_EQ(FloatToUShort(in, out, 3, 2, 1.0f, 0.0f, &sum), 0);
    const uint16_t expected[] = {0, 0, 16384, 32768, 65535, 65535};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << "value " << in[i];
    EXPECT_FLOAT_EQ(sum, 2.75f);
}

TEST(FloatToUShort, NarrowWindowWritesNothingAndNotANumberGivesZero) {
    const float in[] = {0.5f, std::numeric_limits<float>::quiet_NaN()};
    uint16_t out[2] = {7, 7};
    float sum = -5;
    EXPECT_EQ(FloatToUShort(in, out, 2, 1, 1.0f, 1.0f, &sum), 2);
    // A width of about 5e-7 counts as empty, just like equal bounds. Return value 2 means that
    // neither the pixels nor the sum were written.
    EXPECT_EQ(FloatToUShort(in, out, 2, 1, 1.0f + 5e-7f, 1.0f, &sum), 2);
    EXPECT_EQ(FloatToUShort(in, out, 2, 1, std::nanf(""), 0.0f, &sum), 2);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(sum, -5);
    // The sum is optional. A pixel that is not a number has no place in the window and becomes 0.
    EXPECT_EQ(FloatToUShort(in, out, 2, 1, 1.0f, 0.0f, nullptr), 0);
    EXPECT_EQ(out[0], 32768);
    EXPECT_EQ(out[1], 0);
}

TEST(FindMinMax, FirstMaximumAndItsPosition) {
    const float data[] = {1, 5, 5, 5, 0, 2};
    float hi = 0, lo = 0;
    int column = -1, row = -1;
    // The value 5 occurs three times, and the first one in row order, column 1 of row 0, is
    // reported. A later equal value must not replace it.
    EXPECT_EQ(FindMinMax(data, 3, 2, &hi, &lo, &column, &row), 0);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);

    // The maximum comes first here, so the search has to count the first element as a candidate.
    const float falling[] = {9, 3, -4};
    EXPECT_EQ(FindMinMax(falling, 3, 1, &hi, &lo, &column, &row), 0);
    EXPECT_EQ(hi, 9);
    EXPECT_EQ(lo, -4);
    EXPECT_EQ(column, 0);

    hi = lo = 42;
    // A width of 0 still returns 0 but leaves the outputs alone, and the position pointers may be
    // null.
    EXPECT_EQ(FindMinMax(data, 0, 2, &hi, &lo, nullptr, nullptr), 0);
    EXPECT_EQ(hi, 42);
}
