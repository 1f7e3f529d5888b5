// The 3D view's geometry: the normalised box, plane positions, dragging and picking, the camera's
// wheel steps and the sizes handed to OpenGL.
#include <gtest/gtest.h>

#include "navigation/engine/slice_view_geometry.h"

namespace {

// A plain orthographic projection: 50 px per unit about (100, 100), y downwards.
GlPoint3 Project(const GlPoint3& p, float depth) {
    return {100.0f + 50.0f * p.x, 100.0f - 50.0f * p.y, depth};
}

void ProjectPlane(GlSlicePlane& plane, float depth) {
    plane.SetProjected(plane.type, Project(plane.corners[0], depth),
                       Project(plane.corners[1], depth), Project(plane.corners[2], depth),
                       Project(plane.corners[3], depth));
}

TEST(SliceViewGeometry, VolumeScalesByTheSmallestPixelSize) {
    SliceViewGeometry g;
    g.SetVolume(100, 100, 50, 10, 10, 20);
    EXPECT_EQ(g.scaled[0], 100);
    EXPECT_EQ(g.scaled[1], 100);
    EXPECT_EQ(g.scaled[2], 100);
    EXPECT_EQ(g.raw[2], 50);
    g.SetVolume(200, 100, 50, 5, 5, 5);
    EXPECT_FLOAT_EQ(g.HalfExtent(0), 1.0f);
    EXPECT_FLOAT_EQ(g.HalfExtent(1), 0.5f);
    EXPECT_FLOAT_EQ(g.HalfExtent(2), 0.25f);
    // X-Y at z = 0 from (-X, +Y) to (+X, -Y).
    EXPECT_FLOAT_EQ(g.planes[0].corners[0].y, 0.5f);
    EXPECT_FLOAT_EQ(g.planes[0].corners[3].x, 1.0f);
    EXPECT_FLOAT_EQ(g.planes[1].corners[3].z, 0.25f);
    EXPECT_FLOAT_EQ(g.planes[2].corners[3].y, 0.5f);

    g.SetSlicePositions(0, 0, 0, 5, 5, 5);
    EXPECT_FLOAT_EQ(g.normalised[0], -1.0f);
    EXPECT_FLOAT_EQ(g.normalised[1], -0.5f);
    EXPECT_FLOAT_EQ(g.normalised[2], -0.25f);
    EXPECT_FLOAT_EQ(g.planes[0].corners[2].z, -0.25f);
    g.SetSlicePositions(200, 100, 50, 5, 5, 5);
    EXPECT_FLOAT_EQ(g.normalised[0], 1.0f);
    EXPECT_FLOAT_EQ(g.planes[1].corners[0].y, 0.5f);
    EXPECT_FLOAT_EQ(g.planes[2].corners[1].x, 1.0f);
}

TEST(SliceViewGeometry, DragStopsAtTheBoxFaces) {
    SliceViewGeometry g;
    g.SetVolume(64, 64, 64, 1, 1, 1);
    g.SetSlicePositions(32, 32, 32, 1, 1, 1);
    const int start[2] = {100, 100};
    // Without a projected reference edge nothing moves.
    int index = -7;
    EXPECT_FLOAT_EQ(g.DragPlane(2, start, start, &index), 0.0f);
    EXPECT_EQ(index, -7);

    ProjectPlane(g.planes[0], 0.5f);
    EXPECT_FLOAT_EQ(g.DragPlane(2, start, start, &index), 0.0f);  // a click without a move
    const int up[2] = {100, -900};
    const int down[2] = {100, 1100};
    EXPECT_FLOAT_EQ(g.DragPlane(2, start, up, &index), 1.0f);
    EXPECT_EQ(index, 63);
    EXPECT_FLOAT_EQ(g.DragPlane(2, start, down, &index), -1.0f);
    EXPECT_EQ(index, 0);
    // A quarter of the edge's 100 px to the right moves the Z-Y plane half a unit.
    const int right[2] = {125, 100};
    EXPECT_FLOAT_EQ(g.DragPlane(3, start, right, &index), 0.5f);
    EXPECT_EQ(index, 48);

    const SlicePositionMessage xy = DraggedPosition(g, 1, 5);
    EXPECT_EQ(xy.slice, 5);
    EXPECT_EQ(xy.xy[0], 32);
    const SlicePositionMessage xz = DraggedPosition(g, 2, 6);
    EXPECT_EQ(xz.slice, 32);
    EXPECT_EQ(xz.xy[1], 6);
    const SlicePositionMessage zy = DraggedPosition(g, 3, 7);
    EXPECT_EQ(zy.xy[0], 7);
    EXPECT_EQ(zy.xy[1], 32);
}

TEST(SliceViewGeometry, PickingChoosesTheNearerPlane) {
    SliceViewGeometry g;
    g.SetVolume(64, 64, 64, 1, 1, 1);
    // Seen from the front, X-Y and X-Z overlap on screen; give them flat depths.
    ProjectPlane(g.planes[0], 0.6f);
    g.planes[1].SetProjected(1, Project(g.planes[0].corners[0], 0.4f),
                             Project(g.planes[0].corners[1], 0.4f),
                             Project(g.planes[0].corners[2], 0.4f),
                             Project(g.planes[0].corners[3], 0.4f));
    EXPECT_EQ(g.PickPlane(100, 100), 2);
    g.planes[1].projected[0].z = g.planes[1].projected[1].z = 0.6f;
    g.planes[1].projected[2].z = g.planes[1].projected[3].z = 0.6f;
    EXPECT_EQ(g.PickPlane(100, 100), 1);  // ties keep the earlier plane
    EXPECT_EQ(g.PickPlane(190, 100), 0);
    for (GlPoint3& p : g.planes[0].projected) p.z = 1.5f;
    for (GlPoint3& p : g.planes[1].projected) p.z = 1.5f;
    EXPECT_EQ(g.PickPlane(100, 100), 0);  // behind the far plane
}

TEST(SliceViewGeometry, WheelViewportAndTextureSizes) {
    float distance = -4.0f;
    for (int i = 0; i < 100; ++i) distance = WheelCameraDistance(distance, -120);
    EXPECT_FLOAT_EQ(distance, -9.4f);
    for (int i = 0; i < 100; ++i) distance = WheelCameraDistance(distance, 120);
    EXPECT_FLOAT_EQ(distance, -0.6f);
    EXPECT_FLOAT_EQ(WheelCameraDistance(-2.0f, 0), -2.0f);
    EXPECT_EQ(ViewportWidth(103), 100);
    EXPECT_EQ(ViewportHeight(0), 1);
    struct Case {
        int side, max, texture;
    };
    for (const Case& c : {Case{1000, 4096, 1024}, Case{600, 4096, 1024}, Case{1500, 4096, 1024},
                          Case{300, 4096, 512}, Case{512, 4096, 512}, Case{1000, 256, 256},
                          Case{1, 4096, 1}}) {
        EXPECT_EQ(TextureSide(c.side, c.max), c.texture) << c.side;
    }
}

}  // namespace
