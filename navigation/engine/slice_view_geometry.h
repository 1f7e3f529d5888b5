#pragma once
// The 3D slice view's geometry without its window: the normalised box of the volume, the three
// planes in it, picking, dragging a plane along its axis, the camera's wheel steps and the sizes
// the view hands to OpenGL.
#include <cstdint>

#include "navigation/engine/GlSlicePlane.h"

struct SliceViewGeometry {
    // Volume size in units of its smallest pixel size, its largest side, and in voxels.
    uint16_t scaled[3] = {128, 128, 128};
    uint16_t largest = 128;
    uint16_t raw[3] = {64, 64, 64};
    // Column x, row y, slice z.
    uint16_t position[3] = {64, 64, 64};
    // x of the Z-Y plane, y of the X-Z plane, z of the X-Y plane.
    float normalised[3] = {0.0f, 0.0f, 0.0f};
    // X-Y, X-Z, Z-Y.
    GlSlicePlane planes[3];

    // The half extent of axis 0 (x), 1 (y) or 2 (z): the box spans [-E, E].
    float HalfExtent(int axis) const {
        return static_cast<float>(scaled[axis]) / static_cast<float>(largest);
    }
    // Back to the state of a fresh view: default sizes, planes cleared.
    void Reset() { *this = SliceViewGeometry(); }
    void SetVolume(uint16_t nx, uint16_t ny, uint16_t nz, float px, float py, float pz);
    void SetSlicePositions(uint16_t x, uint16_t y, uint16_t z, float px, float py, float pz);

    // The model points the view projects for plane k, in the order SetProjected takes them:
    // (-u, +w), (+u, +w), (-u, -w), (+u, -w) over the plane's two in-plane axes.
    void ProjectionCorners(int k, GlPoint3 out[4]) const;

    // The offset along the axis of `selected` (1 X-Y, 2 X-Z, 3 Z-Y) that the mouse moved from
    // start to current, measured on a projected edge that spans that axis; the slice index the
    // plane then lies at, when asked. 0 and no index without a projected reference edge.
    float DragPlane(int selected, const int start[2], const int current[2],
                    int* index = nullptr) const;
    // The plane under the point, nearest first (1 X-Y, 2 X-Z, 3 Z-Y), 0 when none.
    int PickPlane(int x, int y) const;
};

// The camera distance after a wheel turn: away (negative delta) or closer, within [-9.4, -0.6].
float WheelCameraDistance(float distance, int delta);
// The viewport width: the window width rounded down to a multiple of 4.
inline int ViewportWidth(int width) { return width & ~3; }
// The height the projection divides by: a window of height 0 counts as 1.
inline int ViewportHeight(int height) { return height == 0 ? 1 : height; }
// The texture side for an image side: the next power of two, at most min(1024, maxTexture).
int TextureSide(int imageSide, int maxTexture);

// What "Update_TQImage_View" carries after a drag of `selected` to `index`.
struct SlicePositionMessage {
    int32_t slice = 0;
    int32_t xy[2] = {0, 0};
};
SlicePositionMessage DraggedPosition(const SliceViewGeometry& geometry, int selected, int index);
