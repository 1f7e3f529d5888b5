// The memory plan of a VOI saved in runs and the history line of the saved dataset.
#include <gtest/gtest.h>

#include "export/engine/voi_save_plan.h"

namespace {

TEST(VoiSavePlan, UsableMemory) {
    EXPECT_DOUBLE_EQ(UsableMemoryMB(12000), 10000);
    EXPECT_DOUBLE_EQ(UsableMemoryMB(8000), 6400);
    EXPECT_DOUBLE_EQ(UsableMemoryMB(10000), 8000);
}

TEST(VoiSavePlan, RunsAndSlicesPerRun) {
    const double size[3] = {100, 100, 100};
    const int one[3] = {1, 1, 1};
    // 1 MB of output in a third of a megabyte: three runs of at most 34 slices.
    VoiSavePlan plan = PlanVoiSaveRuns(size, size, one, 1, 0.34);
    EXPECT_EQ(plan.runs, 3);
    EXPECT_EQ(plan.slicesPerRun[2], 34);
    EXPECT_EQ(VoiSavePlanText(plan, size, size, 1, 0.34),
              "\nMaximum usable memory: 0.340000MB. VOI: 100 x 100 x 100 -> 100 x 100 x 100. "
              "Byte (out): 1. Maximum loop: 3.  max sub-VOI: 34   34   34.   ");
    // Plenty of memory: one run; a rotated block twice the VOI's size with 2-byte output.
    EXPECT_EQ(PlanVoiSaveRuns(size, size, one, 2, 1000).runs, 1);
    const double bounds[3] = {200, 100, 100};
    const int two[3] = {2, 2, 1};
    plan = PlanVoiSaveRuns(bounds, size, two, 2, 0.5);
    // 100 x 50 x 100 binned voxels x 2 bytes x q 2 = 2 MB in 0.5 MB: 4 runs.
    EXPECT_EQ(plan.runs, 4);
    EXPECT_EQ(plan.slicesPerRun[0], 13);
    EXPECT_EQ(plan.slicesPerRun[2], 25);
}

TEST(VoiSavePlan, History) {
    const double size[3] = {40.4, 30.6, 20}, origin[3] = {1, 2.5, 3};
    const int two[3] = {2, 2, 1}, one[3] = {1, 1, 1};
    EXPECT_EQ(VoiSaveHistory(1, size, origin, two, nullptr),
              "...COR. VOI(40,31,20) @ (1,3,3). Resized(2x2x1):3D mean. ");
    RegPose pose;
    pose.SetEulerAngles(30, 20, 10);
    EXPECT_EQ(VoiSaveHistory(0, size, origin, one, &pose),
              "...VOI(40,31,20) @ (1,3,3). Rotated(deg): (330.000, 20.000, 10.000). ");
    RegPose identity;
    EXPECT_EQ(VoiSaveHistory(2, size, origin, one, &identity), "...SAG. VOI(40,31,20) @ (1,3,3). ");
}

}  // namespace
