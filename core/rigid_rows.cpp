/*
 * Turns a rotation, scale and shift into the inverse mapping that Row uses to find source
 * positions.
 */
#include "core/rigid_rows.h"

#include <cmath>

#include "core/angles.h"

bool RigidRows::Prepare(float angle, float shiftX, float shiftY, float scaleX, float scaleY,
                        float aspect, float cx, float cy, const float* offset,
                        int32_t widthElements, int32_t height) {
    // A refusal leaves the coefficients of the previous call in place.
    if (std::fabs(shiftX) >= static_cast<float>(widthElements) ||
        std::fabs(shiftY) >= static_cast<float>(height) || scaleX < 1e-4f || scaleY < 1e-4f)
        return false;
    const double theta = NormalizeDegrees(angle) * kPi / 180.0;
    const auto sine = static_cast<float>(std::sin(theta));
    const auto cosine = static_cast<float>(std::cos(theta));
    cx_ = cx;
    cy_ = cy;
    // Divides because the mapping runs from output to source: with cosine 1, scale 2 steps half a
    // source pixel.
    d_ = cosine / scaleX;
    f_ = sine * aspect / scaleX;
    c_ = -sine / (scaleY * aspect);
    e_ = cosine / scaleY;
    moveX_ = cosine * shiftX + sine * shiftY;
    moveY_ = cosine * shiftY - sine * shiftX;
    offsetX_ = offset ? offset[0] : 0.0f;
    offsetY_ = offset ? offset[1] : 0.0f;
    return true;
}
