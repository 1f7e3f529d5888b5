#include <gtest/gtest.h>

#include <vector>

#include "scantools/engine/gating_layout.h"

namespace {

// A track owning its arrays, freed by the engine's own FreeGatingRoiTrack.
struct Track {
    GatingRoiTrack t{};
    Track(std::vector<int32_t> steps, std::vector<int32_t> xs, std::vector<int32_t> ys) {
        EXPECT_TRUE(AllocateGatingRoiTrack(t, static_cast<int32_t>(steps.size())));
        for (size_t i = 0; i < steps.size(); ++i) {
            t.pBenchmarkStep[i] = steps[i];
            t.pRoiX[i] = xs[i];
            t.pRoiY[i] = ys[i];
        }
    }
    ~Track() { FreeGatingRoiTrack(t); }
};

TEST(GatingLayout, ThreeSixtyHalfDegreeStepsAtFortyFiveDegreesGiveFiveBenchmarks) {
    const int32_t count = GatingBenchmarkCount(360, 0.5f, 45);
    ASSERT_EQ(count, 5);
    std::vector<int32_t> steps;
    for (int32_t i = 0; i < count; ++i)
        steps.push_back(GatingBenchmarkStep(i, count, 360, 0.5f, 45));
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 90, 180, 270, 359}));
    // A short scan puts several benchmarks on its last step, never past it.
    EXPECT_EQ(GatingBenchmarkStep(1, 4, 3, 1.0f, 15), 2);
}

TEST(GatingLayout, NearestSpacingLevelTakesTheLowerOfTwoEquallyNear) {
    EXPECT_EQ(NearestSpacingLevel(40), 2);
    EXPECT_EQ(NearestSpacingLevel(22.5f), 0);
    EXPECT_EQ(NearestSpacingLevel(75), 4);
    EXPECT_EQ(NearestSpacingLevel(200), 4);
}

TEST(GatingLayout, InterpolationTable) {
    Track track({10, 20, 20, 30}, {10, 13, 40, 0}, {100, 50, 60, 0});
    struct Case {
        int32_t step, x, y;
    } cases[] = {
        {0, 10, 100},                           // before the first benchmark: its position
        {10, 10, 100},                          // on it
        {15, 12, 75},                           // halfway between 10 and 13 rounds up to 12
        {20, 13, 50},                           // a repeated step takes the earlier benchmark
        {25, 20, 30},  {30, 0, 0}, {99, 0, 0},  // after the last: its position
    };
    for (const Case& c : cases) {
        int32_t x = -1, y = -1;
        EXPECT_TRUE(InterpolateGatingRoi(track.t, c.step, x, y)) << c.step;
        EXPECT_EQ(x, c.x) << c.step;
        EXPECT_EQ(y, c.y) << c.step;
    }
    GatingRoiTrack empty{};
    int32_t x = 7, y = 7;
    EXPECT_FALSE(InterpolateGatingRoi(empty, 3, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

GatingRoiTrack& Fill(Track& track) {
    GatingRoiTrack& t = track.t;
    t.iIntervalLevel = 2;
    t.fScanStepDeg = 0.5f;
    t.fPixelSizeMm = 0.05f;
    t.nSteps = 360;
    t.nFramesPerStep = 10;
    t.nProjWidth = 512;
    t.nProjHeight = 512;
    t.nRoiWidth = 100;
    t.nRoiHeight = 80;
    return t;
}

TEST(GatingLayout, ResampleToTheSameCountChangesNothingNotEvenTheLevel) {
    Track track({0, 90, 180, 270, 359}, {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10});
    GatingRoiTrack& t = Fill(track);
    const float w = 2.0f, h = 2.0f;
    t.iIntervalLevel = 1;  // a level that does not match the layout: it must stay
    EXPECT_EQ(ResampleGatingRoiTrack(t, 2, &w, &h), 5);
    EXPECT_EQ(t.iIntervalLevel, 1);
    EXPECT_EQ(t.pRoiX[4], 5);
}

TEST(GatingLayout, ResampleCarriesPositionsOverAndShiftsToKeepTheCentre) {
    Track track({0, 90, 180, 270, 359}, {100, 190, 100, 10, 100}, {50, 50, 50, 50, 50});
    GatingRoiTrack& t = Fill(track);
    // 100 x 80 pixels becoming 3 mm x 3 mm (60 x 60): the left moves by 20, the top by 10.
    const float w = 3.0f, h = 3.0f;
    ASSERT_EQ(ResampleGatingRoiTrack(t, 1, &w, &h), 7);
    EXPECT_EQ(t.iIntervalLevel, 1);
    EXPECT_EQ(t.nRoiWidth, 100);  // the caller changes the size
    const std::vector<int32_t> steps(t.pBenchmarkStep, t.pBenchmarkStep + 7);
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 60, 120, 180, 240, 300, 359}));
    EXPECT_EQ(t.pRoiX[0], 120);
    EXPECT_EQ(t.pRoiX[1], 160 + 20);  // two thirds of the way from 100 to 190
    EXPECT_EQ(t.pRoiY[3], 60);
    // Without sizes nothing shifts; a growing ROI shifts the other way.
    Track other({0, 359}, {100, 100}, {50, 50});
    GatingRoiTrack& u = Fill(other);
    ASSERT_EQ(ResampleGatingRoiTrack(u, 4, nullptr, nullptr), 3);
    EXPECT_EQ(u.pRoiX[2], 100);
    const float wide = 7.0f;  // 140 pixels: 40 more, left moves by -20
    ASSERT_EQ(ResampleGatingRoiTrack(u, 0, &wide, &h), 13);
    EXPECT_EQ(u.pRoiX[5], 80);
}

TEST(GatingLayout, ResampleRefusesBadTracksAndLevelsUnchanged) {
    Track track({0, 359}, {1, 2}, {3, 4});
    GatingRoiTrack& t = Fill(track);
    EXPECT_EQ(ResampleGatingRoiTrack(t, 5, nullptr, nullptr), 0);
    t.nRoiHeight = 0;
    EXPECT_EQ(ResampleGatingRoiTrack(t, 1, nullptr, nullptr), 0);
    EXPECT_EQ(t.nBenchmarks, 2);
    EXPECT_EQ(t.pRoiX[1], 2);
}

}  // namespace
