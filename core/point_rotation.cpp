/*
 * Finds where a pixel of a turned image lay before the turn, going through polar coordinates about
 * the centre.
 */
#include "core/point_rotation.h"

#include <cmath>

#include "core/angles.h"
#include "core/image_rotation_conventions.h"

int RotatePointInImage(int* outX, int* outY, int x, int y, float angle, int width, int height) {
    const float cx = static_cast<float>(width - 1) * 0.5f;
    const float cy = static_cast<float>(height - 1) * 0.5f;
    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
    const float radius = std::sqrt(dx * dx + dy * dy);
    const float phi = std::atan2(dy, dx);
    // In a 5 x 5 image, (4, 2) at 90 degrees has radius 2 and phi 0, giving (2, 0).
    const auto psi = static_cast<float>(phi - angle * kPi / 180.0);
    *outX = RoundToPixel(std::cos(psi) * radius + cx);
    *outY = RoundToPixel(std::sin(psi) * radius + cy);
    return *outX >= 0 && *outX < width && *outY >= 0 && *outY < height ? 1 : 0;
}
