/*
 * Turns a logged start and size, counted from the bottom, into three top-down window rectangles,
 * with all checks finished before the first write to `boxes`.
 */
#include "document/engine/logged_voi_boxes.h"

#include <cstdlib>

bool BoxesOfLoggedVoi(const int32_t start[3], const int32_t size[3], const int32_t extent[3],
                      int32_t W, int32_t H, int32_t D, OrthogonalBoxes& boxes) {
    const int32_t volume[3] = {W, H, D};
    for (int axis = 0; axis < 3; ++axis) {
        // The 64-bit operand keeps the difference from overflowing.
        if (std::abs(int64_t{extent[axis]} - volume[axis]) >= 3) return false;
        if (start[axis] < 0 || size[axis] < 0 || int64_t{start[axis]} + size[axis] > volume[axis])
            return false;
    }
    const int32_t left = start[0], right = start[0] + size[0];
    // With H = 100, start y 10 and size 20, the rows run from 70 to 90.
    const int32_t top = H - (start[1] + size[1]), bottom = H - start[1];
    const int32_t front = start[2], back = start[2] + size[2];
    boxes.transaxial = RECT{left, top, right, bottom};
    boxes.coronal = RECT{left, D - back, right, D - front};
    boxes.sagittal = RECT{front, top, back, bottom};
    return true;
}
