// The slice plane's projection and hit test: inside, on edges, through corners, seen edge-on,
// and its depth under the point.
#include <gtest/gtest.h>

#include "navigation/engine/GlSlicePlane.h"

namespace {

GlSlicePlane Projected(GlPoint3 p0, GlPoint3 p1, GlPoint3 p2, GlPoint3 p3) {
    GlSlicePlane plane;
    plane.Set(0, 0.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    EXPECT_EQ(plane.SetProjected(0, p0, p1, p2, p3), 1);
    return plane;
}

TEST(GlSlicePlane, SetLaysOutCornersByTypeAndMoveToKeepsOtherTypes) {
    GlSlicePlane plane;
    ASSERT_EQ(plane.Set(2, 0.25f, -1.0f, 1.0f, -0.5f, 0.5f), 1);
    EXPECT_FLOAT_EQ(plane.corners[0].x, 0.25f);
    EXPECT_FLOAT_EQ(plane.corners[3].y, 1.0f);
    EXPECT_FLOAT_EQ(plane.corners[3].z, 0.5f);
    EXPECT_EQ(plane.MoveTo(0, 0.9f), 0);
    EXPECT_FLOAT_EQ(plane.corners[1].x, 0.25f);
    EXPECT_EQ(plane.MoveTo(2, -0.5f), 1);
    for (const GlPoint3& c : plane.corners) EXPECT_FLOAT_EQ(c.x, -0.5f);
    EXPECT_EQ(plane.SetProjected(1, {}, {}, {}, {}), 0);
    EXPECT_EQ(plane.Set(3, 0.0f, 0, 1, 0, 1), 0);
    EXPECT_EQ(plane.isSet, 0);
    EXPECT_EQ(plane.SetProjected(2, {}, {}, {}, {}), 0);
}

TEST(GlSlicePlane, SquareHitsInsideOnTheBorderAndNearAnEdge) {
    const GlSlicePlane square =
        Projected({9.95f, 10, 0.5f}, {50, 10, 0.5f}, {9.95f, 50, 0.5f}, {50, 50, 0.5f});
    EXPECT_FLOAT_EQ(square.slope[2], kHorizontalEdge);
    EXPECT_FLOAT_EQ(square.intercept[3], kHorizontalEdge);
    struct Case {
        int x, y, hit;
    };
    for (const Case& c : {Case{30, 30, 1}, Case{50, 30, 1}, Case{30, 10, 1}, Case{50, 50, 1},
                          Case{10, 30, 1},  // 0.05 px right of the left edge: on it
                          Case{51, 30, 0}, Case{30, 9, 0}, Case{30, 51, 0}}) {
        float depth = -1.0f;
        EXPECT_EQ(square.HitTest(c.x, c.y, &depth), c.hit) << c.x << "," << c.y;
        if (c.hit) {
            EXPECT_NEAR(depth, 0.5f, 1e-6f) << c.x << "," << c.y;
        }
    }
    GlSlicePlane unprojected;
    unprojected.Set(0, 0, -1, 1, -1, 1);
    EXPECT_EQ(unprojected.HitTest(0, 0), 0);
}

TEST(GlSlicePlane, EdgeOnPlaneIsHitOnItsLine) {
    // Seen edge-on the plane is a horizontal segment: every edge is stored as horizontal.
    const GlSlicePlane line =
        Projected({10, 30, 0.2f}, {50, 30, 0.6f}, {10, 30, 0.2f}, {50, 30, 0.6f});
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(line.slope[k], kHorizontalEdge);
    float depth = -1.0f;
    EXPECT_EQ(line.HitTest(30, 30, &depth), 1);
    EXPECT_NEAR(depth, 0.4f, 1e-6f);
    EXPECT_EQ(line.HitTest(30, 31), 0);
}

TEST(GlSlicePlane, RowsThroughCornersCountBothEdges) {
    // A diamond: the row y = 30 runs through two corners, four crossings.
    const GlSlicePlane diamond =
        Projected({30, 10, 0.5f}, {50, 30, 0.5f}, {10, 30, 0.5f}, {30, 50, 0.5f});
    EXPECT_EQ(diamond.HitTest(30, 30), 1);
    EXPECT_EQ(diamond.HitTest(20, 30), 1);
    // Through one corner: three crossings, two of them at that corner.
    const GlSlicePlane kite =
        Projected({30, 10, 0.5f}, {50, 20, 0.5f}, {10, 30, 0.5f}, {40, 50, 0.5f});
    EXPECT_EQ(kite.HitTest(30, 30), 1);
    // Inside the bounding box but outside the quadrilateral.
    EXPECT_EQ(kite.HitTest(45, 15), 0);
    EXPECT_EQ(kite.HitTest(12, 45), 0);
}

TEST(GlSlicePlane, DepthOnATiltedPlaneIsTheAffineDepth) {
    // A parallelogram whose depth is 0.1 + 0.4 u + 0.2 v over its two edge vectors.
    const GlSlicePlane tilted =
        Projected({10, 10, 0.1f}, {50, 20, 0.5f}, {20, 50, 0.3f}, {60, 60, 0.7f});
    struct Case {
        int x, y;
        float u, v;
    };
    // (x, y) = (10, 10) + u (40, 10) + v (10, 40), on rows through no corner.
    for (const Case& c : {Case{35, 35, 0.5f, 0.5f}, Case{40, 35, 0.6333f, 0.4667f},
                          Case{25, 45, 0.1667f, 0.8333f}}) {
        float depth = -1.0f;
        ASSERT_EQ(tilted.HitTest(c.x, c.y, &depth), 1) << c.x << "," << c.y;
        EXPECT_NEAR(depth, 0.1f + 0.4f * c.u + 0.2f * c.v, 1e-3f) << c.x << "," << c.y;
    }
    // Edge depths beyond the far plane give no usable depth.
    const GlSlicePlane behind =
        Projected({10, 10, 1.5f}, {50, 10, 1.5f}, {10, 50, 1.5f}, {50, 50, 1.5f});
    float depth = 0.0f;
    EXPECT_EQ(behind.HitTest(30, 30, &depth), 1);
    EXPECT_FLOAT_EQ(depth, kNoDepth);
}

}  // namespace
