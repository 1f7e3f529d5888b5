// Finding the three balls in a working image: the full scan, tracking, re-centring, the kinds of
// scanner, and the working image made from a display bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scantools/engine/ball_position_file.h"
#include "scantools/engine/ball_scan.h"

namespace {

constexpr int kStride = 64, kHeight = 96;

// A display bitmap: white background (255), three dark discs of radius 6 one above the other.
std::vector<uint8_t> Bitmap(const float* centres, uint8_t ball = 0, uint8_t background = 255) {
    std::vector<uint8_t> bits(kStride * kHeight, background);
    for (int b = 0; b < 3; ++b)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kStride; ++x) {
                const float dx = float(x) - centres[2 * b], dy = float(y) - centres[2 * b + 1];
                if (dx * dx + dy * dy <= 36) bits[y * kStride + x] = ball;
            }
    return bits;
}

const float kCentres[6] = {30, 15, 32, 45, 29, 75};

BallSearchLimits Limits() {
    BallSearchLimits limits;
    limits.radius = 6;
    limits.minPixels = 60;
    limits.maxPixels = 200;
    return limits;
}

BallCentres Parse(const std::string& text) {
    BallCentres centres;
    EXPECT_TRUE(ParseBallEntry(text, centres)) << text;
    return centres;
}

TEST(BallScan, FullScanFindsTheBallsFromTheBottom) {
    const std::vector<uint8_t> bits = Bitmap(kCentres);
    BallImage work(kStride, kHeight, 1);
    FillBallWorkingImage(work, bits.data(), false);
    EXPECT_EQ(work.rows[15][30], 255);
    EXPECT_EQ(work.rows[0][0], 0);
    std::string found, details;
    EXPECT_EQ(ScanForBalls(work, Limits(), false, found, details), 3);
    EXPECT_EQ(found, "  30.000 15.000      32.000 45.000      29.000 75.000    ");
    EXPECT_EQ(details, found);

    // One projection: a line per blob examined; a speck below half the minimum is not named.
    std::vector<uint8_t> specks = Bitmap(kCentres);
    for (int x = 50; x < 55; ++x)
        for (int y = 2; y < 9; ++y) specks[y * kStride + x] = 0;  // 35 pixels: too few
    specks[90 * kStride + 5] = 0;
    BallImage single(kStride, kHeight, 1);
    FillBallWorkingImage(single, specks.data(), false);
    found.clear();
    details.clear();
    EXPECT_EQ(ScanForBalls(single, Limits(), true, found, details), 3);
    EXPECT_EQ(details,
              "\nNo valid ball around (50, 2): 35 pixels ( not within [60, 200]!"
              "\nValid ball found at (30.000, 15.000) with 113 pixels!"
              "\nValid ball found at (32.000, 45.000) with 113 pixels!"
              "\nValid ball found at (29.000, 75.000) with 113 pixels!");
}

TEST(BallScan, TrackingFollowsMovedBalls) {
    const float moved[6] = {38, 16, 35, 46, 32, 76};
    const std::vector<uint8_t> bits = Bitmap(moved);
    for (bool sem : {false, true}) {
        BallImage work(kStride, kHeight, 1);
        FillBallWorkingImage(work, bits.data(), false);
        BallSearchLimits limits = Limits();
        limits.sem = sem;
        std::string entry;
        BallCentres carried;
        std::copy(kCentres, kCentres + 6, carried.v);
        // The old centre of ball 1 (30, 15) lies outside the moved ball: it is re-centred.
        EXPECT_EQ(TrackBalls(work, carried, limits, BallRecentringHalfWidth(kStride, 36), entry), 3);
        const BallCentres c = Parse(entry);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(c.v[i], moved[i]) << i;
    }
    // A ball that left the projection is lost.
    const float gone[6] = {38, 16, 35, 46, 32, 200};
    const std::vector<uint8_t> lost = Bitmap(gone);
    BallImage work(kStride, kHeight, 1);
    FillBallWorkingImage(work, lost.data(), false);
    BallCentres carried;
    std::copy(kCentres, kCentres + 6, carried.v);
    std::string entry;
    EXPECT_EQ(TrackBalls(work, carried, Limits(), 20, entry), 2);
}

TEST(BallScan, MicroXrfImagesAreSmoothedAndTrackedWeighted) {
    // Bright balls on a dark background, used without inversion.
    const float centres[6] = {32, 20, 32, 48, 32, 76};
    const std::vector<uint8_t> bits = Bitmap(centres, 250, 0);
    BallImage work(kStride, kHeight, 1);
    FillBallWorkingImage(work, bits.data(), true);
    EXPECT_EQ(work.rows[2][2], 0);
    EXPECT_GT(work.rows[20][32], 0);
    BallSearchLimits limits = Limits();
    limits.xrf = true;
    BallCentres carried;
    std::copy(centres, centres + 6, carried.v);
    std::string entry;
    // The 200 x 200 window is wider than this image: each ball's blob runs into its neighbours
    // and the first takes them all; the weighted centre is the middle ball's.
    const int balls = TrackBalls(work, carried, limits, 20, entry);
    EXPECT_GE(balls, 1);
    float values[2];
    ASSERT_EQ(ReadBallNumbers(entry.c_str(), values, 2, false), 2);
    EXPECT_NEAR(values[0], 32, 0.01);
}

TEST(BallScan, RecentringHalfWidth) {
    EXPECT_EQ(BallRecentringHalfWidth(1024, 360), 20);
    EXPECT_EQ(BallRecentringHalfWidth(1024, 36), 85);  // 1536 / 18
    EXPECT_EQ(BallRecentringHalfWidth(1024, 1), 1536);
}

}  // namespace
