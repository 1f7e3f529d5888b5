/*
 * Checks that moving image positions and distance points into a rotated view and back loses
 * nothing. A round trip feeds the output of one conversion into its inverse with the same pose and
 * sizes, then compares whole voxels exactly.
 */
#include <gtest/gtest.h>

#include "core/angles.h"
#include "shell/engine/view_rotation.h"

namespace {
RegPose Turned(float degrees, int axis) {
    RegPose pose;
    // RotateAboutAxis gets radians, so -90 degrees goes in as about -1.5708.
    pose.RotateAboutAxis(static_cast<float>(degrees * kPi / 180.0), axis);
    return pose;
}
}  // namespace

TEST(ViewRotation, PositionSurvivesTurnAndTurnBack) {
    const RegPose identity;
    const RegPose turned = Turned(-90, 2);
    const VoxelPosition p{12, 30, 7};
    VoxelPosition shown = TurnedPosition(turned, p, 64, 48, 16, 1.0f);
    EXPECT_FALSE(shown.x == p.x && shown.y == p.y);
    VoxelPosition back = UnturnedPosition(turned, shown, 64, 48, 16, 1.0f);
    EXPECT_EQ(back.x, p.x);
    EXPECT_EQ(back.y, p.y);
    EXPECT_EQ(back.z, p.z);
    VoxelPosition same = TurnedPosition(identity, p, 64, 48, 16, 2.0f);
    EXPECT_EQ(same.z, 7);
}

TEST(ViewRotation, DistancePointsOfADownSampledDatasetComeBack) {
    // Resize 2 in every axis, sequence numbers from 100 in steps of 2.
    const PointFrame frame{{2, 2, 2}, 100, 2};
    const std::vector<DistPoint> original{
        {40, 30, 108, 0}, {28, 86, 148, 0}, {-1, -1, -1, 0}, {4, 4, 4, 0}};
    std::vector<DistPoint> points = original;
    DistPointsToLoaded(points, frame);
    EXPECT_EQ(points[0].x, 20);
    EXPECT_EQ(points[0].y, 15);
    // Slice 108 is (108 - 100) / 2 = 4 steps into the sequence, and the resize of 2 brings that to
    // 2.
    EXPECT_EQ(points[0].z, 2);

    const RegPose identity;
    const RegPose turned = Turned(90, 1);
    RemapDistancePoints(points, identity, turned, 32, 48, 32, 1.0f, 1.0f);
    RemapDistancePoints(points, turned, identity, 32, 48, 32, 1.0f, 1.0f);
    // The conversions nest, so the rotation is undone first and the frame last: 2 * 2 * 2 + 100
    // gives 108 again.
    DistPointsToDocument(points, frame);
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(points[i].x, original[i].x) << i;
        EXPECT_EQ(points[i].y, original[i].y) << i;
        EXPECT_EQ(points[i].z, original[i].z) << i;
    }
}

TEST(ViewRotation, RemapStopsAtTheEndMarker) {
    // The second entry ends the list through its y of -1, although its x and z are 0. The 9 shows
    // that the extra field stays with a point that is moved.
    std::vector<DistPoint> points{{1, 2, 3, 9}, {0, -1, 0, 0}, {5, 5, 5, 0}};
    RemapDistancePoints(points, RegPose(), Turned(90, 2), 11, 11, 11, 1.0f, 1.0f);
    EXPECT_EQ(points[0].reserved, 9);
    EXPECT_EQ(points[1].y, -1);
    EXPECT_EQ(points[2].x, 5);
    EXPECT_EQ(points[2].y, 5);
}

TEST(ViewRotation, FoldedAngle) {
    // Angles fold into the range from 0 up to, but not including, 360: -90 + 360 = 270 and 725 - 2
    // * 360 = 5.
    EXPECT_FLOAT_EQ(FoldedAngle(-90), 270);
    EXPECT_FLOAT_EQ(FoldedAngle(360), 0);
    EXPECT_FLOAT_EQ(FoldedAngle(725), 5);
}
