/*
 * Multiplies and normalises rotation quaternions and converts them to matrices. Both ToMatrix
 * versions hand doubled products to FillRotation; only the base class divides by the squared
 * length. Multiplying does not renormalise, so rounding drift over many products reaches the unit
 * version's matrix.
 */
#include "core/quaternion.h"

#include <cmath>

namespace {

quaternion Product(const quaternion& a, const quaternion& b) {
    return {a.w * b.w - (a.v.x * b.v.x + a.v.y * b.v.y + a.v.z * b.v.z),
            a.w * b.v.x + b.w * a.v.x + (a.v.y * b.v.z - a.v.z * b.v.y),
            a.w * b.v.y + b.w * a.v.y + (a.v.z * b.v.x - a.v.x * b.v.z),
            a.w * b.v.z + b.w * a.v.z + (a.v.x * b.v.y - a.v.y * b.v.x)};
}

// Expects products already doubled, and writes rows one after another with no translation. A
// quarter turn about z has zz = wz = 1, giving m[0] = 0, m[1] = -1, m[4] = 1.
void FillRotation(matrix4& out, float xx, float yy, float zz, float xy, float xz, float yz,
                  float wx, float wy, float wz) {
    float* m = out.m;
    m[0] = 1.0f - (yy + zz);
    m[1] = xy - wz;
    m[2] = xz + wy;
    m[3] = 0.0f;
    m[4] = xy + wz;
    m[5] = 1.0f - (xx + zz);
    m[6] = yz - wx;
    m[7] = 0.0f;
    m[8] = xz - wy;
    m[9] = yz + wx;
    m[10] = 1.0f - (xx + yy);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

}  // namespace

quaternion quaternion::operator*(const quaternion& b) const { return Product(*this, b); }

float quaternion::Normalize() {
    const float norm = std::sqrt(w * w + v.x * v.x + v.y * v.y + v.z * v.z);
    if (norm > 0.0f) {
        w /= norm;
        v.x /= norm;
        v.y /= norm;
        v.z /= norm;
    }
    return norm;
}

matrix4& quaternion::ToMatrix(matrix4& out) const {
    const float n = w * w + v.x * v.x + v.y * v.y + v.z * v.z;
    // For (1, 0, 0, 1), n is 2 and s is 1: the same quarter turn as its unit form.
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    const float x = v.x, y = v.y, z = v.z;
    FillRotation(out, s * x * x, s * y * y, s * z * z, s * x * y, s * x * z, s * y * z, s * w * x,
                 s * w * y, s * w * z);
    return out;
}

unitquaternion unitquaternion::FromAxisAngle(float angle, const vec3& axis) {
    const vec3 unit = axis.Normalized();
    // Half the angle, because q p q-bar applies the quaternion twice.
    const float s = std::sin(angle / 2.0f);
    return {std::cos(angle / 2.0f), s * unit.x, s * unit.y, s * unit.z};
}

unitquaternion& unitquaternion::operator*=(const quaternion& b) {
    // Computed in full before w and v change, so b may be this same object.
    const quaternion product = Product(*this, b);
    w = product.w;
    v = product.v;
    return *this;
}

matrix4& unitquaternion::ToMatrix(matrix4& out) const {
    // Products are formed in double and rounded once to float.
    const double x = v.x, y = v.y, z = v.z, r = w;
    auto twice = [](double a, double b) { return static_cast<float>(2.0 * a * b); };
    FillRotation(out, twice(x, x), twice(y, y), twice(z, z), twice(x, y), twice(x, z), twice(y, z),
                 twice(r, x), twice(r, y), twice(r, z));
    return out;
}
