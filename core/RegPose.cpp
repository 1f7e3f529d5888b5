/*
 * Keeps an orientation as three perpendicular axes and a quaternion that describe the same turn.
 * Turns go through RotateAboutAxis, which updates both; SetEulerAngles builds a pose from three
 * such turns, and GetEulerAngles recovers the angles from the axes alone, apart from its shortcut.
 * The coordinate conversions use the axes, RotateVector uses the quaternion, and the two box
 * methods convert eight corners to find the enclosing bounds.
 */
#include "core/RegPose.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/angles.h"
#include "core/axis_rotation.h"

namespace {

float ToRadians(float degrees) { return static_cast<float>(degrees * kPi / 180.0); }

// An angle in degrees brought into [0, 360); what rounds to a full turn is reported as 0.
float FullTurnDegrees(double sine, double cosine) {
    // Only the ratio and signs matter, so both arguments may share any positive scale. For sine -1
    // and cosine 0, atan2 gives -90, reported as 270.
    double degrees = std::atan2(sine, cosine) * 180.0 / kPi;
    if (degrees < 0.0) degrees += 360.0;
    return degrees >= 359.999 ? 0.0f : static_cast<float>(degrees);
}

std::array<float, 3> Components(const vec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

int GetRotationAngleZ(const RegPose& pose, float* angle) {
    // Returns 0 for success and 1, with angle untouched, when the z axis is tilted. The tolerance
    // lets a tilt of up to about 0.08 degrees pass as a pure turn about z.
    if (std::fabs(static_cast<double>(pose.axis2.z) - 1.0) >= 1e-6) return 1;
    if (angle != nullptr) {
        float degrees = static_cast<float>(std::atan2(pose.axis0.y, pose.axis0.x) * 180.0 / kPi);
        while (degrees < 0.0f) degrees += 360.0f;
        if (degrees > 359.999f) degrees = 0.0f;
        *angle = degrees;
    }
    return 0;
}

void RegPose::Reset() {
    axis0 = {1.0f, 0.0f, 0.0f};
    axis1 = {0.0f, 1.0f, 0.0f};
    axis2 = {0.0f, 0.0f, 1.0f};
    rotation.w = 1.0f;
    rotation.v = {0.0f, 0.0f, 0.0f};
}

void RegPose::RotateAboutAxis(float angle, int which) {
    // A pose whose axis0 is far short of unit length, such as all zeros, is left as it is.
    if (vec3::Dot(axis0, axis0) < 0.9f) return;
    vec3* first = &axis0;
    vec3* second = &axis1;
    vec3 pivot = axis2;
    if (which == 0) {
        first = &axis1;
        second = &axis2;
        pivot = axis0;
    } else if (which == 1) {
        second = &axis2;
        pivot = axis1;
    }
    *first = RotateVectorAboutAxis(angle, *first, pivot, &rotation);
    *second = RotateVectorAboutAxis(angle, *second, pivot, nullptr);
    first->SnapToZero();
    second->SnapToZero();
}

int RegPose::SetEulerAngles(float a, float b, float c) {
    Reset();
    const std::array<std::pair<float, int>, 3> turns{{{a, 2}, {b, 0}, {c, 2}}};
    // Each turn is about the pose's own axis as the earlier turns left it: z, then the turned x,
    // then the new z. The order therefore matters, and angles too small to count are skipped.
    for (const auto& [degrees, which] : turns) {
        if (std::fabs(degrees) > 1e-5f) RotateAboutAxis(ToRadians(degrees), which);
    }
    return 1;
}

int RegPose::GetEulerAngles(float* a, float* b, float* c, bool shortcut) const {
    float alpha = 0.0f, beta = 0.0f, gamma = 0.0f;
    auto result = [&]() {
        *a = alpha;
        *b = beta;
        *c = gamma;
        return 1;
    };
    if (shortcut) {
        if (std::fabs(static_cast<double>(rotation.w) - 1.0) <= 1e-7) return result();
        if (GetRotationAngleZ(*this, &alpha) == 0) return result();
    }

    const double e = std::sqrt(double{axis2.x} * axis2.x + double{axis2.y} * axis2.y);
    if (e < 1e-4) {
        if (GetRotationAngleZ(*this, &alpha) == 0) return result();
        if (axis2.z < 0.0f) {
            // The z axis points straight down: a half turn about x, then about z. axis0 lies in
            // the x-y plane at minus the third angle.
            beta = 180.0f;
            gamma = FullTurnDegrees(-axis0.y, axis0.x);
            return result();
        }
        // Only axes that are not of unit length get this far. Stopping at e == 0 also keeps the
        // divisions below from dividing by zero.
        if (std::fabs(axis0.x - 1.0f) < 1e-4f || e == 0.0) return result();
    }

    // The line of nodes: perpendicular to the z axis in the x-y plane, on the side where axis0
    // has a positive x; when the z axis leans (almost) along x, on the side of positive y.
    double h, l;
    // The other branch divides by axis2.y, so a value near zero needs its own formula. Both give a
    // unit vector (h, l).
    if (std::fabs(axis2.y) < 0.001f) {
        const double side = axis2.x >= 0.0f ? 1.0 : -1.0;
        h = -side * axis2.y / e;
        l = side * axis2.x / e;
    } else {
        h = (axis0.x > 0.0f ? 1.0 : -1.0) * std::fabs(axis2.y) / e;
        l = -h * axis2.x / axis2.y;
    }
    alpha = FullTurnDegrees(l, h);
    // Beta covers the full circle, not just 0 to 180. With axis0 (1, 0, 0) and axis2 (0, 0.5,
    // 0.866), h is 1 and l is 0, so beta is atan2(-0.5, 0.866), reported as 330.
    beta = FullTurnDegrees(-axis2.y * h + axis2.x * l, axis2.z);
    const double cosine = h * axis0.x + l * axis0.y;
    // The z axis dotted with the cross product of the line of nodes and axis0, which gives the
    // angle its sign.
    const double sine =
        ((l * axis0.z) * axis2.x - (h * axis0.z) * axis2.y + (h * axis0.y - l * axis0.x) * axis2.z);
    gamma = FullTurnDegrees(sine, cosine);
    return result();
}

bool RegPose::SetFromAxes(vec3& u, vec3& v) {
    // Done first, so a refused pair of axes leaves the identity pose.
    Reset();
    if (std::fabs(vec3::Dot(u, v)) > 0.001f) return false;
    const float uLength = u.Normalize();
    const float vLength = v.Normalize();
    if (uLength == 0.0f || vLength == 0.0f) return false;
    u.SnapToZero();
    v.SnapToZero();
    axis0 = u;
    axis1 = v;
    axis2 = vec3::Cross(u, v);
    axis2.SnapToZero();
    float a = 0.0f, b = 0.0f, c = 0.0f;
    // The assignments above leave the quaternion at identity. Going through the angles rebuilds it
    // together with the axes. The shortcut must stay off: it would see the identity quaternion and
    // return three zeros.
    GetEulerAngles(&a, &b, &c, false);
    SetEulerAngles(a, b, c);
    return true;
}

vec3& RegPose::RotateVector(vec3& out, const vec3& v, int inverse) const {
    const quaternion p(0.0f, v.x, v.y, v.z);
    out = inverse ? ((rotation.Conjugate() * p) * rotation).v
                  : ((rotation * p) * rotation.Conjugate()).v;
    return out;
}

vec3& RegPose::ToPoseCoords(vec3& out, const vec3& v) const {
    // Dot products undo the turn only while the axes are perpendicular and of unit length;
    // FromPoseCoords is then the exact opposite.
    out = {vec3::Dot(axis0, v), vec3::Dot(axis1, v), vec3::Dot(axis2, v)};
    return out;
}

vec3& RegPose::FromPoseCoords(vec3& out, const vec3& c) const {
    out = c.x * axis0 + c.y * axis1 + c.z * axis2;
    return out;
}

int RegPose::GetRotatedBoxExtent(vec3& outSize, vec3& outMin, const vec3& box, int margin) const {
    const vec3 half = box * 0.5f;
    std::array<float, 3> low{65535.0f, 65535.0f, 65535.0f};
    std::array<float, 3> high{-65535.0f, -65535.0f, -65535.0f};
    for (int corner = 0; corner < 8; ++corner) {
        const vec3 c((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                     (corner & 4) ? half.z : -half.z);
        vec3 p;
        // Corners are turned about the box centre, then shifted back by half. A 100 x 60 x 20 box
        // with axis0 (0, 1, 0) and axis1 (-1, 0, 0) spans 20 to 80, -20 to 80 and 0 to 20, giving
        // size 60 x 100 x 20.
        const auto coords = Components(ToPoseCoords(p, c) + half);
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], coords[k]);
            high[k] = std::max(high[k], coords[k]);
        }
    }
    std::array<float, 3> size{}, start{};
    for (int k = 0; k < 3; ++k) {
        // Rounds away from zero: 2.3 becomes 3 and -2.3 becomes -3. The margin enlarges the size
        // but does not move the start.
        start[k] = low[k] > 0.0f ? std::ceil(low[k]) : std::floor(low[k]);
        size[k] = std::ceil(high[k] - low[k]) + (margin >= 1 ? static_cast<float>(margin) : 0.0f);
    }
    outMin = {start[0], start[1], start[2]};
    outSize = {size[0], size[1], size[2]};
    return 1;
}

int RegPose::GetRotatedVoiBounds(vec3& outSize, const vec3& start, const vec3& extent,
                                 const vec3& scale, const vec3& centre, const vec3& limit,
                                 vec3* outStart, const int32_t* margins) const {
    auto first = Components(start);
    auto length = Components(extent);
    if (margins != nullptr) {
        for (int k = 0; k < 3; ++k) {
            const float m = std::fabs(static_cast<float>(margins[k]));
            first[k] -= m;
            length[k] += 2.0f * m;
        }
    }
    std::array<float, 3> low{65535.0f, 65535.0f, 65535.0f};
    std::array<float, 3> high{-65535.0f, -65535.0f, -65535.0f};
    for (int corner = 0; corner < 8; ++corner) {
        // Scaling comes before the turn, so centre, limit and the results are all in scaled units.
        const vec3 p((first[0] + ((corner & 1) ? length[0] : 0.0f)) * scale.x,
                     (first[1] + ((corner & 2) ? length[1] : 0.0f)) * scale.y,
                     (first[2] + ((corner & 4) ? length[2] : 0.0f)) * scale.z);
        vec3 turned;
        const auto coords = Components(centre + FromPoseCoords(turned, p - centre));
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], coords[k]);
            high[k] = std::max(high[k], coords[k]);
        }
    }
    const auto bound = Components(limit);
    std::array<float, 3> origin{}, size{};
    for (int k = 0; k < 3; ++k) {
        // Three units of slack go on each side before clipping to 0 and the limit. For low 10.4,
        // high 50.2 and limit 52, the origin is 7 and the size 45.
        origin[k] = std::trunc(std::max(0.0f, low[k] - 3.0f));
        size[k] = std::trunc(std::floor(std::min(bound[k], high[k] + 3.0f)) - origin[k]);
    }
    if (outStart != nullptr) *outStart = {origin[0], origin[1], origin[2]};
    outSize = {size[0], size[1], size[2]};
    return 1;
}
