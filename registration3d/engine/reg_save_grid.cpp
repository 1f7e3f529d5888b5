#include "registration3d/engine/reg_save_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One axis: the region start and length (changed), the volume's size, the region's far end as
// the width rule takes it, the shift and the turned box's extent. Returns the grid size.
int GrowAxis(int size, int& start, int& length, int end, int shift, float extent, int& margin) {
    margin = 0;
    if (start >= 1 && start + length < size) return size;
    // A turn can make the box narrower along an axis than the volume; the grid never shrinks.
    const int e = std::max(0, static_cast<int>(std::ceil((extent - float(size)) * 0.5f)));
    if (start < 0) {
        start = -e + (shift < 0 ? shift : 0);
        length = end - start;
    }
    if (start + length >= size) length = e - start + size + (shift > 0 ? shift : 0);
    int grid = size + 2 * e + (shift != 0 ? 2 * std::abs(shift) : 0);
    if ((grid - size) % 2 != 0) ++grid;
    margin = (grid - size) / 2;
    return grid;
}

}  // namespace

RegSaveGrid WholeVolumeGrid(int width, int height, int depth) {
    RegSaveGrid g;
    g.sliceWidth = g.width = width;
    g.sliceHeight = g.height = height;
    g.count = depth;
    return g;
}

RegSaveGrid VoiGrid(const RegVoiRegion& voi, const RegPose& pose, const int shift[3]) {
    const int W = voi.imageWidth, H = voi.imageHeight, D = voi.imageDepth;
    RegSaveGrid g;
    g.x0 = voi.left;
    g.width = voi.right - voi.left;
    g.y0 = H - voi.bottom;
    g.height = voi.bottom - voi.top;
    g.z0 = D - voi.coronalBottom;
    g.count = voi.coronalBottom - voi.coronalTop;

    vec3 extent, corner;
    pose.GetRotatedBoxExtent(extent, corner,
                             vec3(float(2 * std::abs(shift[0]) + W), float(2 * std::abs(shift[1]) + H),
                                  float(2 * std::abs(shift[2]) + D)),
                             0);
    g.sliceWidth = GrowAxis(W, g.x0, g.width, voi.right, shift[0], extent.x, g.marginX);
    g.sliceHeight = GrowAxis(H, g.y0, g.height, H - voi.top - 1, shift[1], extent.y, g.marginY);
    int marginZ = 0;
    GrowAxis(D, g.z0, g.count, D - voi.coronalTop - 1, shift[2], extent.z, marginZ);
    if (g.width % 4 != 0) g.width += 4 - g.width % 4;
    return g;
}

void ShiftInLoadedPixels(const float shift[3], const float commonPixel[3],
                         const float loadedPixel[3], int out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<int>(std::lround(shift[k] * commonPixel[k] / loadedPixel[k]));
}

RegSaveNumbering PlanRegNumbering(float commonZOrigin, float loadedPixelX, bool withVoi, int z0) {
    RegSaveNumbering n;
    n.first = static_cast<int>(commonZOrigin / loadedPixelX + 0.5f);
    if (withVoi) n.first += z0;
    n.offset = n.first < 0 ? -n.first : 0;
    return n;
}
