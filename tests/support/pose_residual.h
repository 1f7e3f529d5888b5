#pragma once
// How far a found registration pose is from the truth.
#include <algorithm>
#include <cmath>

#include "core/RegPose.h"

namespace tq::test {

// The angle in degrees of the turn that takes pose a to pose b.
inline double ResidualDegrees(const RegPose& a, const RegPose& b) {
    const vec3 ax[3] = {a.axis0, a.axis1, a.axis2}, bx[3] = {b.axis0, b.axis1, b.axis2};
    double trace = 0;
    for (int k = 0; k < 3; ++k) trace += vec3::Dot(ax[k], bx[k]);
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180 / 3.14159265358979;
}

}  // namespace tq::test
