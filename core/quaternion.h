#pragma once
// Rotation quaternions: w and the vector part v. A unit quaternion q turns a vector p into the
// vector part of q (0, p) q-bar.
#include "core/matrix4.h"
#include "core/vec3.h"

class quaternion {
public:
    float w = 0.0f;
    vec3 v;

    quaternion() = default;
    quaternion(float wValue, float xValue, float yValue, float zValue)
        : w(wValue), v(xValue, yValue, zValue) {}
    quaternion(const quaternion&) = default;
    quaternion& operator=(const quaternion&) = default;
    virtual ~quaternion() = default;

    // The Hamilton product this (x) b.
    quaternion operator*(const quaternion& b) const;
    quaternion Conjugate() const { return {w, -v.x, -v.y, -v.z}; }

    // Divides by the norm in place and returns the norm; a zero quaternion stays zero (returns 0).
    float Normalize();

    // The rotation matrix R with R p = q p q-bar, scaled by 2 / |q|^2 so that any non-zero
    // quaternion gives a rotation; a zero quaternion gives the identity.
    virtual matrix4& ToMatrix(matrix4& out) const;
};

class unitquaternion : public quaternion {
public:
    using quaternion::quaternion;
    unitquaternion() = default;
    unitquaternion(const quaternion& q) : quaternion(q) {}

    // (cos(angle / 2), sin(angle / 2) axis / |axis|), the angle in radians.
    static unitquaternion FromAxisAngle(float angle, const vec3& axis);

    // this := this (x) b.
    unitquaternion& operator*=(const quaternion& b);

    // Assumes unit length: no division by the norm.
    matrix4& ToMatrix(matrix4& out) const override;
};
