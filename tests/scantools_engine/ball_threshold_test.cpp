// The automatic display range of the ball search.
#include <gtest/gtest.h>

#include <vector>

#include "scantools/engine/ball_threshold.h"

namespace {

struct Case {
    const char* name;
    std::vector<std::pair<int, uint32_t>> counts;  // bin, count
    int radius;
    bool result;
    int lower, upper;  // -1: left as the caller put it
};

TEST(BallThreshold, FromHistogram) {
    // r = 2: E = trunc(2 x 3.1415926 x 2 x 3) = 37. A bin stands for bin x 255.
    const Case cases[] = {
        {"all zero", {}, 2, false, -1, -1},
        {"crossing", {{3, 10}, {4, 20}, {5, 10}}, 2, true, 765, 1275},
        // The sum never exceeds E: only the rise test can set the upper value. It starts at
        // bin 1, where the valley drops to 0, so the rise at bin 6 ends it.
        {"rise only", {{3, 5}, {4, 1}, {6, 6}, {7, 7}, {8, 8}}, 2, true, 765, 1530},
        {"nothing found", {{3, 5}}, 2, false, 765, -1},
        // The crossing at 4 sets 1020; the valley falls to 2 (bins 6, 7) and the rise at bin 8
        // (3 > 1.2 x 2, bins 9 and 10 higher still) ends it.
        {"rise past valley", {{3, 30}, {4, 10}, {5, 4}, {6, 2}, {7, 2}, {8, 3}, {9, 4}, {10, 5}},
         2, true, 765, 2040},
        // A rise that stays within 1.2 x the valley of 10 (11, then 12) does not end it; the sum
        // passing 2E = 74 at bin 7 does.
        {"rise within valley", {{3, 38}, {4, 10}, {5, 11}, {6, 12}, {7, 12}, {8, 13}}, 2, true,
         765, 1785},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> h(256, 0);
        for (auto [bin, count] : c.counts) h[bin] = count;
        int lower = -1, upper = -1;
        EXPECT_EQ(BallThresholdFromHistogram(h.data(), 256, c.radius, lower, upper), c.result)
            << c.name;
        EXPECT_EQ(lower, c.lower) << c.name;
        EXPECT_EQ(upper, c.upper) << c.name;
    }
}

TEST(BallThreshold, WindowHistogramCountsHighBytesInsideTheImage) {
    CImg<unsigned short, float> image(8, 6, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) image.rows[y][x] = static_cast<unsigned short>(256 * x + y);
    const BallSearchWindow windows[2] = {{1, 3, 2, 2}, {6, 10, 12, -4}};
    std::vector<uint32_t> h(256, 99);
    BallWindowHistogram(image, windows, 2, h.data(), 256);
    EXPECT_EQ(h[0], 0u);
    EXPECT_EQ(h[1], 2u);
    EXPECT_EQ(h[2], 2u);
    EXPECT_EQ(h[6], 6u);
    EXPECT_EQ(h[7], 6u);
    EXPECT_EQ(h[8], 0u);
}

}  // namespace
