// One ball around a seed: extent, centroid, limits, aspect, holes and windows.
#include <gtest/gtest.h>

#include <vector>

#include "scantools/engine/ball_blobs.h"

namespace {

struct Rect {
    int x0, y0, x1, y1;  // inclusive
};

BallImage Image(std::vector<Rect> set, std::vector<POINT> holes = {}, int value = 200) {
    BallImage image(32, 32, 1);
    for (const Rect& r : set)
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) image.rows[y][x] = static_cast<uint8_t>(value);
    for (POINT p : holes) image.rows[p.y][p.x] = 0;
    return image;
}

int Count(BallImage& image, int minimum, int maximum, int aspect, int* rejected = nullptr,
          POINT seed = {12, 12}, const POINT* origin = nullptr, const SIZE* size = nullptr) {
    float x = -1, y = -1;
    return FindBallBlob(image, x, y, seed, minimum, maximum, origin, size, aspect, rejected, true,
                        false);
}

TEST(BallBlobs, CountLimitsAreStrictAndAMissingMaximumIsThreeTimesTheMinimum) {
    struct Case {
        int minimum, maximum, result, rejected;
    };
    // A 5 x 5 square of 25 pixels.
    const Case cases[] = {{24, 26, 25, -1}, {25, 30, 0, 25}, {20, 25, 0, 25},
                          {10, 0, 25, -1},  {10, 10, 25, -1}, {5, 2, 0, 25}};
    for (const Case& c : cases) {
        BallImage image = Image({{10, 10, 14, 14}});
        int rejected = 7;
        EXPECT_EQ(Count(image, c.minimum, c.maximum, 101, &rejected), c.result) << c.minimum;
        EXPECT_EQ(rejected, c.rejected) << c.minimum;
        EXPECT_EQ(image.rows[12][12], 0) << "a refused blob stays erased";
    }
}

TEST(BallBlobs, AspectLimitRefusesNarrowBoxes) {
    // A 2 x 10 bar: its box, with the empty line on each side, is 4 x 12: aspect 33.
    for (int aspect : {40, 101, 0, 33, 34}) {
        BallImage image = Image({{11, 8, 12, 17}});
        int rejected = 0;
        const int expected = aspect == 40 || aspect == 34 ? 0 : 20;
        EXPECT_EQ(Count(image, 1, 100, aspect, &rejected), expected) << aspect;
        EXPECT_EQ(rejected, -1) << "an aspect refusal leaves the rejected count alone";
    }
}

TEST(BallBlobs, HolesWithThreeSetNeighboursCount) {
    struct Case {
        const char* name;
        std::vector<POINT> holes;
        int count;
    };
    const Case cases[] = {{"inner hole, four neighbours", {{12, 12}}, 25},
                          {"edge notch, three neighbours", {{14, 12}}, 25},
                          {"corner notch, two neighbours", {{14, 14}}, 24},
                          {"two holes side by side", {{12, 12}, {13, 12}}, 25}};
    for (const Case& c : cases) {
        BallImage image = Image({{10, 10, 14, 14}}, c.holes);
        EXPECT_EQ(Count(image, 1, 100, 101, nullptr, {11, 11}), c.count) << c.name;
    }
    // The window cuts the square at row 11, the box's first row: a hole there with three set
    // neighbours is on the box's border and does not count.
    BallImage image = Image({{10, 10, 14, 14}}, {{12, 11}});
    const POINT origin = {0, 11};
    const SIZE size = {32, 21};
    EXPECT_EQ(Count(image, 1, 100, 101, nullptr, {11, 11}, &origin, &size), 19);
    EXPECT_EQ(image.rows[10][12], 200) << "rows outside the window stay";
}

TEST(BallBlobs, WeightedAndUnweightedCentroids) {
    BallImage image = Image({{10, 10, 12, 12}}, {}, 10);
    image.rows[12][12] = 70;  // pulls the weighted centre to the top right
    BallImage copy = image;
    float x = 0, y = 0;
    int rejected = 0;
    EXPECT_EQ(FindBallBlob(image, x, y, {11, 11}, 0, 0, nullptr, nullptr, 101, &rejected, false,
                           true),
              9);
    EXPECT_EQ(rejected, 9);
    EXPECT_FLOAT_EQ(x, (10 * 30 + 11 * 30 + 12 * 90) / 150.0f);
    EXPECT_FLOAT_EQ(y, x);
    EXPECT_EQ(FindBallBlob(copy, x, y, {11, 11}, 0, 0, nullptr, nullptr, 101, nullptr, false,
                           false),
              9);
    EXPECT_FLOAT_EQ(x, 11);
    EXPECT_FLOAT_EQ(y, 11);
}

TEST(BallBlobs, SeedsAndWindows) {
    BallImage empty;
    float x, y;
    EXPECT_EQ(FindBallBlob(empty, x, y, {0, 0}, 1, 9, nullptr, nullptr, 101, nullptr, true, false),
              -1);
    BallImage image = Image({{10, 10, 14, 14}, {29, 20, 31, 22}});
    EXPECT_EQ(Count(image, 1, 100, 101, nullptr, {5, 5}), -1) << "seed on a 0 pixel";
    const POINT origin = {20, 0};
    const SIZE small = {5, 32};
    EXPECT_EQ(Count(image, 1, 100, 101, nullptr, {12, 12}, &origin, &small), -1)
        << "seed outside the window";
    // A window past the right edge is shortened to one pixel less than would fit: column 31 is
    // outside it.
    const POINT right = {27, 0};
    const SIZE wide = {10, 32};
    EXPECT_EQ(Count(image, 1, 100, 101, nullptr, {31, 21}, &right, &wide), -1);
    EXPECT_EQ(Count(image, 1, 100, 101, nullptr, {30, 21}, &right, &wide), 6);
    EXPECT_EQ(image.rows[21][31], 200);
    // A window one row high gives an empty extent: the seed is erased, the rest stays.
    const POINT row = {0, 12};
    const SIZE line = {32, 1};
    EXPECT_EQ(Count(image, 1, 100, 101, nullptr, {12, 12}, &row, &line), 0);
    EXPECT_EQ(image.rows[12][12], 0);
    EXPECT_EQ(image.rows[12][13], 200);
}

}  // namespace
