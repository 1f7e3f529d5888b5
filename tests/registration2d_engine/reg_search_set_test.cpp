// What the automatic 2D registration searches, and the compared region.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration2d/engine/RegSearchSet.h"
#include "registration2d/engine/cRigidReg.h"

// Checks how switches, ranges and a pose become the start values, frozen flags and limits that the
// rigid registration engine takes, and how a region of interest is converted and bounded. One test
// passes such a set on to a real engine to see the search refused.
TEST(RegSearchSet, SwitchesAndRangesTable) {
    struct Case {
        const char* what;
        RegSearchInput in;
        bool sx, sy, rot, zoom;
        uint8_t fx, fy, fa;
        float angleLo, angleHi, scaleLo, scaleHi;
    } cases[] = {
        {"defaults", {}, true, true, true, false, 0, 0, 0, -45, 45, 0, 0},
        {"zoom range exactly 1", {.zoom = true, .scalingRange = 1}, true, true, true, true, 0, 0,
         0, -45, 45, 1, 10},
        {"zoom range 4", {.zoom = true, .scalingRange = 4}, true, true, true, true, 0, 0, 0, -45,
         45, 0.25f, 4},
        {"zoom range below 1", {.zoom = true, .scalingRange = 0.9f}, true, true, true, false, 0,
         0, 0, -45, 45, 0, 0},
        {"rotation off, range 45", {.rotation = false}, true, true, false, false, 0, 0, 0,
         -0.0001f, 0.0001f, 0, 0},
        {"rotation range 0.05", {.rotationRange = 0.05f}, true, true, false, false, 0, 0, 1,
         -0.0001f, 0.0001f, 0, 0},
        {"shift range 0", {.shiftRange = 0}, false, false, true, false, 1, 1, 0, -45, 45, 0, 0},
        {"x off", {.shiftX = false}, false, true, true, false, 1, 0, 0, -45, 45, 0, 0},
    };
    for (const Case& c : cases) {
        // Switching rotation off does not freeze the angle; it only narrows the limits to
        // +-0.0001. A rotation range of 0.05 does freeze it, as a shift range of 0 freezes both
        // shifts.
        const RegSearchSet s = MakeRegSearchSet(c.in);
        EXPECT_EQ(s.searchShiftX, c.sx) << c.what;
        EXPECT_EQ(s.searchShiftY, c.sy) << c.what;
        EXPECT_EQ(s.searchRotation, c.rot) << c.what;
        EXPECT_EQ(s.searchZoom, c.zoom) << c.what;
        EXPECT_EQ(s.frozen[0], c.fx) << c.what;
        EXPECT_EQ(s.frozen[1], c.fy) << c.what;
        EXPECT_EQ(s.frozen[2], c.fa) << c.what;
        EXPECT_EQ(s.frozen[3], 0) << c.what;
        // Lower limits sit at index k and upper limits at k + 6, so the angle uses 2 and 8 and the
        // scale 3 and 9. A zoom range of 4 gives 1/4 to 4.
        EXPECT_FLOAT_EQ(s.ranges[2], c.angleLo) << c.what;
        EXPECT_FLOAT_EQ(s.ranges[8], c.angleHi) << c.what;
        EXPECT_FLOAT_EQ(s.ranges[3], c.scaleLo) << c.what;
        EXPECT_FLOAT_EQ(s.ranges[9], c.scaleHi) << c.what;
        EXPECT_FLOAT_EQ(s.ranges[0], -c.in.shiftRange) << c.what;
        EXPECT_FLOAT_EQ(s.ranges[7], c.in.shiftRange) << c.what;
    }
}

TEST(RegSearchSet, StartValuesFollowThePose) {
    RegSearchInput in;
    in.poseShiftX = 3;
    in.poseShiftY = -2;
    in.poseAngle = 7;
    in.poseScale = 1.5f;
    RegSearchSet s = MakeRegSearchSet(in);
    EXPECT_EQ(s.start[0], 3);
    EXPECT_EQ(s.start[1], -2);
    EXPECT_EQ(s.start[2], 7);
    EXPECT_EQ(s.start[3], 0);  // zoom not searched
    in.zoom = true;
    s = MakeRegSearchSet(in);
    EXPECT_EQ(s.start[3], 1.5);
    // One pose scale fills both scale entries.
    EXPECT_EQ(s.start[4], 1.5);
}

TEST(RegSearchSet, AllFrozenFailsTheSearch) {
    RegSearchInput in;
    in.shiftX = in.shiftY = in.rotation = false;
    // With rotation merely off, frozen[2] would stay 0; the tiny range is what sets it, leaving
    // the engine no shift or angle to move.
    in.rotationRange = 0.05f;
    const RegSearchSet s = MakeRegSearchSet(in);
    EXPECT_FALSE(s.AnySearched());
    std::vector<uint8_t> image(32 * 32);
    for (size_t k = 0; k < image.size(); ++k) image[k] = uint8_t(k * 7);
    cRigidReg reg;
    ASSERT_EQ(reg.Initialize(image.data(), image.data(), 1, 32, 32, 1, 32, 32, 1, 0, 0), 1);
    // 15.5 is the middle of 32 pixels counted from 0, (32 - 1) / 2.
    ASSERT_EQ(reg.Set4XYT(15.5f, 15.5f, 15.5f, 15.5f, 1, 1), 1);
    ASSERT_EQ(reg.InitSearch(s.start, s.frozen, s.ranges), 1);
    std::string log;
    float x = 0, y = 0, a = 0;
    EXPECT_EQ(reg.RegXYT(log, x, y, a, 50, 50, 45), 0);
}

TEST(RegSearchSet, RoiBoundsCountRowsFromTheTop) {
    // 100 x 80 picture; rows of the region counted from the bottom of the bitmap.
    RegRegion r;
    // The top row is the picture height minus the upper bound, 80 - 80 = 0, and the height is 80 -
    // 20 = 60.
    EXPECT_TRUE(RegionFromRoi(r, 10, 20, 60, 80, 100, 80));  // bottom = IH accepted
    EXPECT_EQ(r.x0, 10);
    EXPECT_EQ(r.y0, 0);
    EXPECT_EQ(r.width, 50);
    EXPECT_EQ(r.height, 60);
    EXPECT_FALSE(RegionFromRoi(r, 10, 20, 60, 81, 100, 80));  // IH + 1 refused
    EXPECT_TRUE(RegionFromRoi(r, 0, 0, 100, 79, 100, 80));
    // An upper bound of 79 leaves out one row at the top: 80 - 79 = 1.
    EXPECT_EQ(r.y0, 1);
    EXPECT_FALSE(RegionFromRoi(r, -1, 0, 50, 50, 100, 80));
    EXPECT_FALSE(RegionFromRoi(r, 0, 0, 101, 50, 100, 80));
    EXPECT_FALSE(RegionFromRoi(r, 0, -1, 50, 50, 100, 80));

    // A tenth is left off at each side and the results are rounded to nearest, since truncating
    // 80.8 would give 80.
    const RegRegion c = CentralRegion(101, 80);
    EXPECT_EQ(c.x0, 10);  // 10.1
    EXPECT_EQ(c.y0, 8);
    EXPECT_EQ(c.width, 81);  // 80.8
    EXPECT_EQ(c.height, 64);
}
