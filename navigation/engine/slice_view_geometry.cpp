/*
 * Places three slice planes in a box whose longest side spans [-1, 1], then maps mouse input back
 * to planes and slice indices. SetVolume fixes the box, and SetSlicePositions must follow it,
 * because it uses those extents and moves the planes from the centre. Picking and dragging also
 * need the planes' projected points, whose order ProjectionCorners defines. DragPlane changes
 * nothing itself; DraggedPosition combines its index with the stored position.
 */
#include "navigation/engine/slice_view_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

float Smallest(float a, float b, float c) { return std::min(a, std::min(b, c)); }

}  // namespace

void SliceViewGeometry::SetVolume(uint16_t nx, uint16_t ny, uint16_t nz, float px, float py,
                                  float pz) {
    raw[0] = nx;
    raw[1] = ny;
    raw[2] = nz;
    // Pixel sizes must be above 0. With sizes 1, 1 and 3, 100 x 100 x 50 voxels scale to 100 x 100
    // x 150, so z gets half extent 1 and x and y about 0.67.
    const float g = Smallest(px, py, pz);
    scaled[0] = static_cast<uint16_t>(static_cast<float>(nx) * px / g);
    scaled[1] = static_cast<uint16_t>(static_cast<float>(ny) * py / g);
    scaled[2] = static_cast<uint16_t>(static_cast<float>(nz) * pz / g);
    largest = std::max(scaled[0], std::max(scaled[1], scaled[2]));
    // An empty volume would make every extent a division by zero; one unit keeps the box finite.
    if (largest == 0) largest = 1;
    const float x = HalfExtent(0);
    const float y = HalfExtent(1);
    const float z = HalfExtent(2);
    planes[0].Set(0, 0.0f, -x, x, y, -y);
    planes[1].Set(1, 0.0f, -x, x, -z, z);
    planes[2].Set(2, 0.0f, -y, y, -z, z);
}

void SliceViewGeometry::SetSlicePositions(uint16_t x, uint16_t y, uint16_t z, float px, float py,
                                          float pz) {
    position[0] = x;
    position[1] = y;
    position[2] = z;
    const float g = Smallest(px, py, pz);
    const float size[3] = {px, py, pz};
    for (int axis = 0; axis < 3; ++axis) {
        // The truncation matches the one applied to `scaled`, so position and side are in the same
        // whole units.
        const float c = std::trunc(static_cast<float>(position[axis]) * size[axis] / g);
        const float s = static_cast<float>(scaled[axis]);
        // Maps 0 to -E and the full side to +E: position 25 on a longest side of 100 gives 2 * 25
        // / 100 - 1 = -0.5.
        normalised[axis] = s > 0.0f ? HalfExtent(axis) * (2.0f * c / s - 1.0f) : 0.0f;
    }
    // Planes are numbered in reverse of their normal axes: plane k moves along axis 2 - k.
    planes[0].MoveTo(0, normalised[2]);
    planes[1].MoveTo(1, normalised[1]);
    planes[2].MoveTo(2, normalised[0]);
}

float SliceViewGeometry::DragPlane(int selected, const int start[2], const int current[2],
                                   int* index) const {
    const int axis = selected - 1;
    if (axis < 0 || axis > 2) return 0.0f;
    // The moving plane's normal axis (x = 0, y = 1, z = 2) and the edge that spans it.
    int volumeAxis = 2;
    const GlSlicePlane* reference = &planes[1];
    // Indices into the reference's projected points (ProjectionCorners' order).
    int from = 2;  // X-Z: (-X, y, -Z) to (-X, y, +Z)
    int to = 0;
    if (axis == 1) {
        volumeAxis = 1;
        reference = &planes[0];
        from = 2;  // X-Y: (-X, -Y, z) to (-X, +Y, z)
        to = 0;
    } else if (axis == 2) {
        volumeAxis = 0;
        reference = &planes[0];
        from = 0;  // X-Y: (-X, +Y, z) to (+X, +Y, z)
        to = 1;
    }
    if (!reference->isProjected) return 0.0f;
    const GlPoint3& a = reference->projected[from];
    const GlPoint3& b = reference->projected[to];
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float length = std::sqrt(ex * ex + ey * ey);
    // An edge seen end-on has no direction on screen, and dividing by its length would fail.
    if (length <= 1e-6f) return 0.0f;
    const float e = HalfExtent(volumeAxis);
    const float p = normalised[volumeAxis];
    // The mouse movement projected onto the edge's direction; movement across the edge counts for
    // nothing.
    const float moved = (static_cast<float>(current[0] - start[0]) * ex +
                         static_cast<float>(current[1] - start[1]) * ey) /
                        length;
    // The edge's screen length stands for 2E: 50 pixels along a 200-pixel edge with E = 1 move the
    // plane by 0.5. The clamp keeps it inside the box.
    const float t = std::clamp(moved * (2.0f * e / length) + p, -e, e);
    if (index != nullptr) {
        const int n = raw[volumeAxis];
        // From the centre, that 0.5 gives (0.5 + 1) * 64 / 2 = slice 48 of 64. At t = E the result
        // is n, hence the limit to n - 1.
        const int i = e > 0.0f ? static_cast<int>((t + e) * static_cast<float>(n) / (2.0f * e)) : 0;
        *index = std::max(0, std::min(i, n - 1));
    }
    return t - p;
}

void SliceViewGeometry::ProjectionCorners(int k, GlPoint3 out[4]) const {
    const float x = HalfExtent(0);
    const float y = HalfExtent(1);
    const float z = HalfExtent(2);
    // DragPlane relies on this order: points 2 to 0 span the second in-plane axis, 0 to 1 the
    // first.
    const float sign[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        const float su = sign[i][0];
        const float sw = sign[i][1];
        if (k == 0) out[i] = {su * x, sw * y, normalised[2]};
        else if (k == 1) out[i] = {su * x, normalised[1], sw * z};
        else out[i] = {normalised[0], su * y, sw * z};
    }
}

int SliceViewGeometry::PickPlane(int x, int y) const {
    float best = kNoDepth;
    int selected = 0;
    for (int k = 0; k < 3; ++k) {
        const GlSlicePlane& plane = planes[k];
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        // The bounding rectangle rules out most misses before the exact hit test.
        if (fx < plane.xMin || fx > plane.xMax || fy < plane.yMin || fy > plane.yMax) continue;
        float depth = kNoDepth;
        // The strict comparison lets the lower-numbered plane win at equal depth.
        if (plane.HitTest(x, y, &depth) && depth < 1.01f && depth < best) {
            best = depth;
            selected = k + 1;
        }
    }
    // The nearest hit counts only if its depth lies within 0 to 1; the loop's limit is slightly
    // wider.
    return best > 1.0f || best < 0.0f ? 0 : selected;
}

float WheelCameraDistance(float distance, int delta) {
    // Only the sign of `delta` matters; each call moves the camera by 0.1.
    if (delta < 0) return std::max(distance - 0.1f, -9.4f);
    if (delta > 0) return std::min(distance + 0.1f, -0.6f);
    return distance;
}

int TextureSide(int imageSide, int maxTexture) {
    const int cap = std::min(1024, maxTexture);
    int side = 1;
    while (side < imageSide && side < cap) side *= 2;
    // A cap that is no power of two can be overshot by the doubling, so it is applied again. Side
    // 300 gives 512, and 1500 gives at most 1024.
    return std::min(side, cap);
}

SlicePositionMessage DraggedPosition(const SliceViewGeometry& geometry, int selected, int index) {
    SlicePositionMessage message;
    message.slice = geometry.position[2];
    message.xy[0] = geometry.position[0];
    message.xy[1] = geometry.position[1];
    // Only the dragged plane's coordinate is replaced; the other two keep their stored positions.
    if (selected == 1) message.slice = index;
    else if (selected == 2) message.xy[1] = index;
    else if (selected == 3) message.xy[0] = index;
    return message;
}
