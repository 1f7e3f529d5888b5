/*
 * Checks quaternion products, their conversion to matrices in a general and a unit form,
 * normalisation, and the small vector type that goes with them. Rotations are compared as 3 x 3
 * matrices in double, so a quaternion result is held against ordinary matrix arithmetic done here.
 * One sample table feeds the rotation checks; the edge cases, such as zero length and tiny
 * components, use values written out in place.
 */
#include "core/quaternion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// The sixteen elements lie row by row, four to a row, so element (i, j) is at 4 * i + j. The
// fourth row and column are left out.
Matrix3 Rotation3(const matrix4& m) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m.m[4 * i + j];
    return r;
}

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

void ExpectNear(const Matrix3& a, const Matrix3& b, double tolerance) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], tolerance) << "row " << i << " column " << j;
}

// Not all of these are unit length: the last has length 2.5, so code that forgets to divide by the
// norm shows up.
const quaternion kSamples[] = {
    {1.0f, 0.0f, 0.0f, 0.0f},  {0.0f, 1.0f, 0.0f, 0.0f},   {0.5f, 0.5f, 0.5f, 0.5f},
    {0.9f, -0.1f, 0.3f, 0.2f}, {-0.3f, 0.7f, -0.4f, 0.5f}, {0.2f, 0.0f, 0.0f, -0.98f},
    {2.0f, 1.0f, -1.0f, 0.5f},
};

}  // namespace

TEST(Quaternion, ProductMatchesMatrixProductOfTheFactors) {
    for (const quaternion& a : kSamples) {
        for (const quaternion& b : kSamples) {
            matrix4 ma, mb, mab;
            a.ToMatrix(ma);
            b.ToMatrix(mb);
            (a * b).ToMatrix(mab);
            // This holds for factors of other lengths too, because the general form divides the
            // squared length out of the matrix.
            ExpectNear(Rotation3(mab), Multiply(Rotation3(ma), Rotation3(mb)), 2e-6);
        }
    }
}

TEST(Quaternion, MatrixTurnsVectorsAsConjugationDoes) {
    const float p[3] = {0.3f, -1.2f, 2.5f};
    for (quaternion q : kSamples) {
        // The conjugate is the inverse only at unit length. Unnormalised, the sample of length 2.5
        // would stretch the vector by 6.25.
        q.Normalize();
        matrix4 m;
        q.ToMatrix(m);
        const vec3 turned = (q * quaternion(0.0f, p[0], p[1], p[2]) * q.Conjugate()).v;
        const float expected[3] = {turned.x, turned.y, turned.z};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m.m[4 * i] * p[0] + m.m[4 * i + 1] * p[1] + m.m[4 * i + 2] * p[2],
                        expected[i], 1e-5);
    }
}

TEST(Quaternion, UnitFormAgreesWithGeneralFormOnUnitQuaternions) {
    for (quaternion q : kSamples) {
        q.Normalize();
        matrix4 general, unit;
        q.ToMatrix(general);
        const unitquaternion u(q);
        static_cast<const quaternion&>(u).ToMatrix(unit);  // dispatches to the unit form
        // All sixteen elements are compared, so the fourth row and column must agree as well.
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(unit.m[k], general.m[k], 1e-6) << k;
    }
    // The unit form does not divide by the norm: a quaternion of length 2 is no rotation there.
    matrix4 m;
    unitquaternion(2.0f, 0.0f, 0.0f, 0.0f).ToMatrix(m);
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    quaternion(0.0f, 2.0f, 0.0f, 0.0f).ToMatrix(m);
    EXPECT_FLOAT_EQ(m.m[5], -1.0f);
    unitquaternion(0.0f, 2.0f, 0.0f, 0.0f).ToMatrix(m);
    // The unit form gives 1 - 2 * (2 * 2) = -7, where the general form above scales by 2 / 4 and
    // gives 1 - 0.5 * 4 = -1.
    EXPECT_FLOAT_EQ(m.m[5], -7.0f);
}

TEST(Quaternion, MatrixOfScaledAndZeroQuaternions) {
    matrix4 identity;
    identity.SetIdentity();
    matrix4 m;
    quaternion(2.0f, 0.0f, 0.0f, 0.0f).ToMatrix(m);  // s = 0.5
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m.m[k], identity.m[k]) << k;
    // With s = 0 the products vanish and the identity is left; dividing by the zero norm would
    // give non-numbers.
    quaternion(0.0f, 0.0f, 0.0f, 0.0f).ToMatrix(m);  // s = 0
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m.m[k], identity.m[k]) << k;
}

TEST(Quaternion, InPlaceProductUsesTheOldValues) {
    for (const quaternion& a : kSamples) {
        for (const quaternion& b : kSamples) {
            unitquaternion u(a);
            // Writing w before the vector part has been worked out from the old w would spoil the
            // result. The exact comparison also needs u to keep the length of a.
            u *= b;
            const quaternion expected = a * b;
            EXPECT_EQ(u.w, expected.w);
            EXPECT_EQ(u.v.x, expected.v.x);
            EXPECT_EQ(u.v.y, expected.v.y);
            EXPECT_EQ(u.v.z, expected.v.z);
        }
    }
    // Hamilton's rules: i j = k, j i = -k.
    const quaternion i(0, 1, 0, 0), j(0, 0, 1, 0);
    EXPECT_EQ((i * j).v.z, 1.0f);
    EXPECT_EQ((j * i).v.z, -1.0f);
}

TEST(Quaternion, NormalizingZeroGivesNoNonNumbers) {
    quaternion q(0.0f, 0.0f, 0.0f, 0.0f);
    // The return value is the length before normalising, so 0 tells the caller that nothing was
    // scaled.
    EXPECT_EQ(q.Normalize(), 0.0f);
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_EQ(q.v.x, 0.0f);

    quaternion r(0.0f, 3.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(r.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(r.v.x, 0.6f);
    EXPECT_FLOAT_EQ(r.v.z, 0.8f);

    vec3 zero;
    EXPECT_EQ(zero.Normalize(), 0.0f);
    const vec3 unit = zero.Normalized();
    EXPECT_EQ(unit.x, 0.0f);
    EXPECT_FALSE(std::isnan(unit.y));
    vec3 v(0.0f, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
}

TEST(Vec3, SnapAndReplaceUseTheSameSmallThreshold) {
    // The values straddle the threshold: 9e-8 in size is cleared whatever its sign, 2e-7 is kept
    // exactly.
    vec3 v(9e-8f, -9e-8f, 2e-7f);
    v.SnapToZero();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 2e-7f);

    vec3 small(9e-8f, 0.0f, -9e-8f);
    small.ReplaceIfZero({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(small.z, 1.0f);
    // One component above the threshold is enough to keep the whole vector.
    vec3 kept(0.0f, 2e-7f, 0.0f);
    kept.ReplaceIfZero({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(kept.z, 0.0f);

    const vec3 c = vec3::Cross({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(vec3::Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    const float x = 1.0f, y = 2.0f, z = 3.0f;
    vec3 s;
    s.Set(&x, &y, &z);
    // 2s - (-s) = 3s, so z = 3 * 3 = 9; this takes in scaling, subtraction and negation at once.
    const vec3 scaled = 2.0f * s - -s;
    EXPECT_EQ(scaled.z, 9.0f);
}
