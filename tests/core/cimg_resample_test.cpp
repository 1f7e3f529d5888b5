/*
 * Exercises CImg::ResampleAxis on small synthetic images whose pixel values encode their own
 * position, so a wrong source pixel shows up as a wrong number. A table of lengths, factors and
 * modes is run along both axes, with Row and Column pulling one line out of the result for
 * comparison. The remaining tests cover the return value, what becomes of the destination when
 * nothing is produced, and a call whose source and destination are the same object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/CImg.h"
#include "tests/core/test_images.h"

using tq::test::MakeImage;
using Img8 = CImg<unsigned char, float>;
using Img16 = CImg<unsigned short, float>;

namespace {

std::vector<int> Row(const Img16& image, int y) {
    // Two pointers select the iterator-range constructor, which widens each sample to int. The
    // range ends at width, so padding up to the stride is left out.
    return {image.rows[y], image.rows[y] + image.width};
}

std::vector<int> Column(const Img16& image, int x) {
    std::vector<int> column;
    for (int y = 0; y < image.height; ++y) column.push_back(image.rows[y][x]);
    return column;
}

struct ResampleCase {
    int length;
    float factor;
    int interpolate;
    std::vector<int> sourceIndex;  // per output; -1 for the half-way value between two pixels
};

// Source pixel p holds 100 p, so every output names where it came from.
const ResampleCase kCases[] = {
    {10, 2.0f, 0, {0, 2, 4, 6, 9}},  // the last output takes the last pixel
    {10, 2.0f, 1, {0, 2, 4, 9, 9}},  // interpolation stops one short earlier
    {10, 3.0f, 0, {0, 3, 6}},
    {4, 0.5f, 0, {0, 1, 1, 2, 2, 3, 3, 3}},  // t + 0.5 truncated: 0.5 rounds up
    {4, 0.5f, 1, {0, -1, 1, -1, 2, 3, 3, 3}},
    {5, 1.5f, 1, {0, 4, 4}},
    {5, 1.5f, 0, {0, 2, 4}},  // t = 1.5 rounds to 2
};

}  // namespace

TEST(CImgResampleAxis, OutputsComeFromTheSpecifiedSourcePixels) {
    for (const ResampleCase& c : kCases) {
        // Axis 1 resamples along the width and 0 along the height; the source is transposed to
        // match, so both runs share one expected list.
        for (const int axis : {1, 0}) {
            SCOPED_TRACE(testing::Message() << c.length << " pixels by " << c.factor
                                            << (c.interpolate ? " interpolated" : " nearest")
                                            << (axis ? " along the width" : " along the height"));
            const Img16 source = axis ? MakeImage<unsigned short>(
                                            c.length, 3, [](int x, int y) { return 100 * x + y; })
                                      : MakeImage<unsigned short>(
                                            3, c.length, [](int x, int y) { return 100 * y + x; });
            Img16 result;
            ASSERT_EQ(source.ResampleAxis(result, c.factor, c.interpolate, axis, 4), 1);
            std::vector<int> expected;
            for (size_t o = 0; o < c.sourceIndex.size(); ++o) {
                const int p = c.sourceIndex[o];
                // The + 1 is the index of the middle of the three lines, which shows that lines
                // are not mixed. For -1 at o = 1 and factor 0.5 the position is 0.5, giving 51,
                // the mean of 1 and 101.
                expected.push_back(p >= 0 ? 100 * p + 1
                                          : static_cast<int>(100 * (o * c.factor) + 1));
            }
            // Comparing whole vectors also checks the output length, for example 3 for 5 pixels by
            // 1.5.
            EXPECT_EQ(axis ? Row(result, 1) : Column(result, 1), expected);
            EXPECT_EQ(axis ? result.height : result.width, 3);
            EXPECT_EQ(result.stride % 4, 0);
        }
    }
}

TEST(CImgResampleAxis, RefusesFactorsNearOneOrZeroAndEmptySources) {
    const Img8 source = MakeImage<unsigned char>(10, 4, [](int x, int) { return x; });
    for (const float factor : {1.0f, 1.0000005f, 0.9999995f, 0.0f, -2.0f, 1e-7f}) {
        // Starts out filled, so null rows afterwards prove that a refused call empties the
        // destination.
        Img8 result = MakeImage<unsigned char>(3, 3, [](int, int) { return 1; });
        EXPECT_EQ(source.ResampleAxis(result, factor, 1, 1, 4), 0) << factor;
        EXPECT_EQ(result.rows, nullptr) << factor;
    }
    Img8 empty, result;
    EXPECT_EQ(empty.ResampleAxis(result, 2.0f, 1, 1, 4), 0);

    // A factor beyond the width leaves no column: done, with nothing in the destination.
    Img8 none = MakeImage<unsigned char>(3, 3, [](int, int) { return 1; });
    // Ten columns by 11 give zero outputs, yet the call returns 1; only the return value tells
    // this from a refusal.
    EXPECT_EQ(source.ResampleAxis(none, 11.0f, 1, 1, 4), 1);
    EXPECT_EQ(none.rows, nullptr);
}

TEST(CImgResampleAxis, AnImageMayBeResampledIntoItself) {
    Img8 image = MakeImage<unsigned char>(10, 2, [](int x, int) { return 10 * x; });
    EXPECT_EQ(image.ResampleAxis(image, 2.0f, 0, 1, 1), 1);
    ASSERT_EQ(image.width, 5);
    EXPECT_EQ(image.rows[1][1], 20);
    // The last of five outputs takes pixel 9, not 8, as in the table's first case.
    EXPECT_EQ(image.rows[1][4], 90);
}
