/*
 * Turns a vector with a unit quaternion, multiplying by it on the left and its conjugate on the
 * right.
 */
#include "core/axis_rotation.h"

#include <cmath>

vec3 RotateVectorAboutAxis(float angle, const vec3& v, const vec3& axis, quaternion* rotation) {
    vec3 n = axis;
    if (n.Normalize() == 0.0f) return v;
    // Both factors contribute half the turn, so r holds half the angle.
    const double half = static_cast<double>(angle) / 2.0;
    const float sine = static_cast<float>(std::sin(half));
    const quaternion r(static_cast<float>(std::cos(half)), n.x * sine, n.y * sine, n.z * sine);
    if (rotation != nullptr) *rotation = r * *rotation;
    return ((r * quaternion(0.0f, v.x, v.y, v.z)) * r.Conjugate()).v;
}
