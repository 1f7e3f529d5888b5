/*
 * Checks a pose that holds one rotation twice, as three axis vectors and as a quaternion, against
 * matrices built here in double. AxesOf and RotationOf bring both forms to a 3 x 3 matrix, so that
 * a change reaching one and not the other is caught. Euler angles go in and come out in degrees,
 * while turns about a single axis take radians. The later cases use the pose to turn vectors,
 * change coordinates and find the upright box that encloses a turned one.
 */
#include "core/RegPose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/axis_rotation.h"

namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

constexpr double kRad = 3.14159265358979 / 180.0;

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Matrices here act on column vectors: the first column (c, s, 0) is where the x axis lands, so a
// positive angle turns x towards y.
Matrix3 AboutZ(double degrees) {
    const double c = std::cos(degrees * kRad), s = std::sin(degrees * kRad);
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

Matrix3 AboutX(double degrees) {
    const double c = std::cos(degrees * kRad), s = std::sin(degrees * kRad);
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

// Turning about z, then the new x, then the new z is the matrix product Rz(a) Rx(b) Rz(c); the
// pose's axes are its columns.
Matrix3 EulerMatrix(double a, double b, double c) {
    return Multiply(Multiply(AboutZ(a), AboutX(b)), AboutZ(c));
}

// Axis j becomes column j. Laid out as rows they would form the transpose, which is the inverse
// turn.
Matrix3 AxesOf(const RegPose& pose) {
    const vec3 axes[3] = {pose.axis0, pose.axis1, pose.axis2};
    Matrix3 r{};
    for (int j = 0; j < 3; ++j) {
        r[0][j] = axes[j].x;
        r[1][j] = axes[j].y;
        r[2][j] = axes[j].z;
    }
    return r;
}

Matrix3 RotationOf(const RegPose& pose) {
    matrix4 m;
    pose.rotation.ToMatrix(m);
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m.m[4 * i + j];
    return r;
}

void ExpectNear(const Matrix3& a, const Matrix3& b, double tolerance, const char* what) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], tolerance) << what << " row " << i << " column " << j;
}

// The default tolerance of 0 demands equal values, though 0 and -0 still count as equal.
void ExpectVec(const vec3& v, float x, float y, float z, float tolerance = 0.0f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

void ExpectReset(const RegPose& pose) {
    ExpectVec(pose.axis0, 1, 0, 0);
    ExpectVec(pose.axis1, 0, 1, 0);
    ExpectVec(pose.axis2, 0, 0, 1);
    EXPECT_EQ(pose.rotation.w, 1.0f);
    ExpectVec(pose.rotation.v, 0, 0, 0);
}

struct EulerCase {
    float a, b, c;
};

// General angles, each angle alone, and the gimbal cases (b = 0 and b = 180, where a and c turn
// about the same line and only their sum or difference is defined).
const EulerCase kEulerCases[] = {
    {30, 40, 50},   {350, 10, 200}, {120, 170, 300}, {200, 90, 90},     {45, 0.5f, 60},
    {10, 20, 0.5f}, {90, 0, 0},     {0, 90, 0},      {0, 0, 90},        {270, 0, 0},
    {0, 180, 0},    {0, 180, 30},   {25, 180, 0},    {30, 0, 40},       {0.00002f, 0, 0},
    {0, 0.2f, 0},   {80, 0.2f, 20}, {265, 0.2f, 20}, {300, 179.8f, 10}, {0, 0, 0},
};

}  // namespace

TEST(RegPose, ConstructedAndResetPosesAreTheIdentity) {
    RegPose pose;
    ExpectReset(pose);
    // The pose must first leave the identity, or Reset could do nothing and still pass.
    pose.SetEulerAngles(10, 20, 30);
    pose.Reset();
    ExpectReset(pose);
}

TEST(RegPose, EulerAnglesTurnAboutZThenNewXThenNewZ) {
    for (const EulerCase& e : kEulerCases) {
        SCOPED_TRACE(testing::Message() << e.a << ", " << e.b << ", " << e.c);
        RegPose pose;
        EXPECT_EQ(pose.SetEulerAngles(e.a, e.b, e.c), 1);
        const Matrix3 expected = EulerMatrix(e.a, e.b, e.c);
        ExpectNear(AxesOf(pose), expected, 2e-6, "axes");
        ExpectNear(RotationOf(pose), expected, 2e-6, "rotation");
        // The quaternion's length is checked by itself, since a matrix from the general form would
        // hide a wrong one.
        EXPECT_NEAR(std::hypot(std::hypot(pose.rotation.w, pose.rotation.v.x),
                               std::hypot(pose.rotation.v.y, pose.rotation.v.z)),
                    1.0, 1e-6);
    }
}

TEST(RegPose, EulerAnglesSurviveTheRoundTripThroughAPose) {
    for (const bool shortcut : {true, false}) {
        for (const EulerCase& e : kEulerCases) {
            SCOPED_TRACE(testing::Message() << e.a << ", " << e.b << ", " << e.c
                                            << (shortcut ? " with shortcut" : ""));
            RegPose pose;
            pose.SetEulerAngles(e.a, e.b, e.c);
            // -1 lies outside the accepted range, so an angle that is never written fails the
            // check below.
            float a = -1, b = -1, c = -1;
            EXPECT_EQ(pose.GetEulerAngles(&a, &b, &c, shortcut), 1);
            for (const float angle : {a, b, c}) {
                EXPECT_GE(angle, 0.0f);
                EXPECT_LT(angle, 360.0f);
            }
            // At the gimbal cases another triple names the same pose: compare the poses.
            RegPose again;
            again.SetEulerAngles(a, b, c);
            ExpectNear(AxesOf(again), AxesOf(pose), 2e-5, "axes");
            // Away from them the angles come back, or their twin (a + 180, -b, c + 180).
            const bool gimbal = e.b == 0.0f || e.b == 180.0f;
            if (!gimbal) {
                // Distance around the circle: 359.99 and 0.01 differ by 359.98 directly, but by
                // 0.02 the short way.
                auto turnDistance = [](double x, double y) {
                    const double d = std::fmod(std::fabs(x - y), 360.0);
                    return std::min(d, 360.0 - d);
                };
                // Each sum covers a whole triple, so a mix of one angle from the first form and
                // two from the twin does not pass. For (30, 40, 50) the twin is (210, 320, 230).
                const double same =
                    turnDistance(a, e.a) + turnDistance(b, e.b) + turnDistance(c, e.c);
                const double twin =
                    turnDistance(a, e.a + 180) + turnDistance(b, -e.b) + turnDistance(c, e.c + 180);
                EXPECT_LT(std::min(same, twin), 0.01) << a << ", " << b << ", " << c;
            }
        }
    }
}

TEST(RegPose, QuarterTurnAboutZ) {
    RegPose pose;
    pose.SetEulerAngles(90, 0, 0);
    // The cosine of a quarter turn comes out of floating point slightly off zero, so this exact
    // comparison needs such residues to be cleared.
    EXPECT_EQ(pose.axis0.x, 0.0f);
    EXPECT_NEAR(pose.axis0.y, 1.0f, 1e-7);
    EXPECT_EQ(pose.axis0.z, 0.0f);
    EXPECT_NEAR(pose.axis1.x, -1.0f, 1e-7);
    EXPECT_EQ(pose.axis1.y, 0.0f);
    // A quaternion holds half the angle, hence the 45 degrees for a turn of 90.
    EXPECT_NEAR(pose.rotation.w, std::cos(45 * kRad), 1e-7);
    EXPECT_NEAR(pose.rotation.v.z, std::sin(45 * kRad), 1e-7);
    EXPECT_EQ(pose.rotation.v.x, 0.0f);

    float angle = -1;
    // Here 0 means success, the opposite of the Euler functions, which return 1.
    EXPECT_EQ(GetRotationAngleZ(pose, &angle), 0);
    EXPECT_NEAR(angle, 90.0f, 1e-4);
    float a = -1, b = -1, c = -1;
    pose.GetEulerAngles(&a, &b, &c, true);
    EXPECT_NEAR(a, 90.0f, 1e-4);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);
}

TEST(RegPose, TinyAnglesAreSkippedAndFullTurnsReadAsZero) {
    RegPose pose;
    // Angles of 0.00001 degrees leave the pose exactly at the identity, while 0.00002 below must
    // still turn it: the cut lies between the two.
    pose.SetEulerAngles(0.00001f, 0.00001f, -0.00001f);
    ExpectReset(pose);
    pose.SetEulerAngles(0.00002f, 0, 0);
    EXPECT_GT(pose.rotation.v.z, 0.0f);

    // -0.0005 degrees comes out as 359.9995, which counts as a full turn.
    pose.SetEulerAngles(-0.0005f, 0, 0);
    float angle = -1;
    EXPECT_EQ(GetRotationAngleZ(pose, &angle), 0);
    EXPECT_EQ(angle, 0.0f);
    float a = -1, b = -1, c = -1;
    pose.GetEulerAngles(&a, &b, &c, false);
    EXPECT_EQ(a, 0.0f);

    RegPose identity;
    for (const bool shortcut : {true, false}) {
        // Set back on both passes, so that zeros left by the first cannot stand in for the
        // second's.
        a = b = c = -1;
        identity.GetEulerAngles(&a, &b, &c, shortcut);
        EXPECT_EQ(a, 0.0f);
        EXPECT_EQ(b, 0.0f);
        EXPECT_EQ(c, 0.0f);
    }
}

TEST(RegPose, RotationAngleZOnlyForTurnsAboutZ) {
    RegPose pose;
    pose.SetEulerAngles(0, 10, 0);
    // A refused call must leave the caller's value alone, which this odd number shows.
    float angle = 123.0f;
    EXPECT_EQ(GetRotationAngleZ(pose, &angle), 1);
    EXPECT_EQ(angle, 123.0f);
    pose.SetEulerAngles(200, 0, 0);
    // The output pointer may be null when the caller wants just the yes or no.
    EXPECT_EQ(GetRotationAngleZ(pose, nullptr), 0);
    EXPECT_EQ(GetRotationAngleZ(pose, &angle), 0);
    // The angle covers the full circle: 200 comes back as 200, not as -160.
    EXPECT_NEAR(angle, 200.0f, 1e-3);
}

// A half turn about x used to read back as no turn at all, so that writing and reading its Euler
// angles lost it.
TEST(RegPose, HalfTurnAboutXReadsBackAsAHalfTurn) {
    RegPose pose;
    pose.SetEulerAngles(0, 180, 0);
    // The x axis does not move in this turn, so looking at it alone would suggest no turn; the
    // flipped z axis tells them apart.
    ExpectVec(pose.axis0, 1, 0, 0);
    ExpectVec(pose.axis2, 0, 0, -1, 1e-6f);
    float a = -1, b = -1, c = -1;
    pose.GetEulerAngles(&a, &b, &c, true);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 180.0f);
    EXPECT_EQ(c, 0.0f);
}

TEST(RegPose, SetFromAxes) {
    RegPose pose;
    pose.SetEulerAngles(10, 20, 30);
    vec3 u(2, 0, 0), v(0, 3, 0);
    // The arguments are also outputs: lengths 2 and 3 come back as 1.
    EXPECT_TRUE(pose.SetFromAxes(u, v));
    ExpectVec(u, 1, 0, 0);
    ExpectVec(v, 0, 1, 0);
    ExpectReset(pose);

    // Perpendicularity is tested before normalising.
    pose.SetEulerAngles(10, 20, 30);
    // The dot product is 0.002, about 0.11 degrees away from square, and that is already refused.
    // Refusal resets the pose instead of keeping its earlier turn.
    vec3 u2(1, 0, 0), v2(0.002f, 1, 0);
    EXPECT_FALSE(pose.SetFromAxes(u2, v2));
    ExpectReset(pose);

    const Matrix3 m = EulerMatrix(30, 40, 50);
    // These are the first two columns of m, the first stretched by 5. The third axis is not passed
    // in, so comparing all three columns checks that it is derived with the right sign.
    vec3 x(m[0][0] * 5, m[1][0] * 5, m[2][0] * 5), y(m[0][1], m[1][1], m[2][1]);
    EXPECT_TRUE(pose.SetFromAxes(x, y));
    ExpectNear(AxesOf(pose), m, 2e-5, "axes");
    ExpectNear(RotationOf(pose), m, 2e-5, "rotation");
}

// A zero axis used to be normalised into non-numbers; now it is refused.
TEST(RegPose, SetFromAxesRefusesAZeroAxis) {
    RegPose pose;
    // A zero vector has dot product 0 with everything, so it passes the perpendicularity check and
    // must be caught by its length.
    vec3 zero, v(0, 1, 0);
    EXPECT_FALSE(pose.SetFromAxes(zero, v));
    ExpectReset(pose);
    vec3 u(1, 0, 0), none;
    EXPECT_FALSE(pose.SetFromAxes(u, none));
    ExpectReset(pose);
}

TEST(RegPose, TurningAboutAZeroAxisChangesNothing) {
    quaternion rotation(1, 0, 0, 0);
    // Neither the vector nor the accumulated rotation may change, since a zero axis gives no
    // direction to turn about.
    const vec3 turned = RotateVectorAboutAxis(1.0f, {1, 2, 3}, {0, 0, 0}, &rotation);
    ExpectVec(turned, 1, 2, 3);
    EXPECT_EQ(rotation.w, 1.0f);
    ExpectVec(rotation.v, 0, 0, 0);

    RegPose pose;
    pose.axis2 = {0, 0, 0};
    // The index picks the pose's own axis to turn about. Axis 2 is zero here, so the other axes
    // and the quaternion must stay as they were.
    pose.RotateAboutAxis(0.5f, 2);
    ExpectVec(pose.axis0, 1, 0, 0);
    EXPECT_EQ(pose.rotation.w, 1.0f);
}

TEST(RegPose, TurningAboutOwnAxesComposesIntrinsically) {
    // The axis has length 2 and must be normalised inside, or the result would not keep length 1.
    // The null pointer means that no rotation is accumulated.
    const vec3 turned =
        RotateVectorAboutAxis(static_cast<float>(90 * kRad), {1, 0, 0}, {0, 0, 2}, nullptr);
    ExpectVec(turned, 0, 1, 0, 1e-6f);

    RegPose pose;
    // Each turn is about the axis as the earlier turns left it, so its matrix multiplies on the
    // right: Rz(30) Ry(40) Rx(50). Turns about fixed axes would give the reverse order.
    pose.RotateAboutAxis(static_cast<float>(30 * kRad), 2);
    pose.RotateAboutAxis(static_cast<float>(40 * kRad), 1);
    pose.RotateAboutAxis(static_cast<float>(50 * kRad), 0);
    const Matrix3 aboutY = {{{std::cos(40 * kRad), 0, std::sin(40 * kRad)},
                             {0, 1, 0},
                             {-std::sin(40 * kRad), 0, std::cos(40 * kRad)}}};
    const Matrix3 expected = Multiply(Multiply(AboutZ(30), aboutY), AboutX(50));
    ExpectNear(AxesOf(pose), expected, 2e-6, "axes");
    ExpectNear(RotationOf(pose), expected, 2e-6, "rotation");

    RegPose degenerate;
    degenerate.axis0 = {0.8f, 0.4f, 0.0f};  // squared length 0.8
    // An axis this far from unit length stops the whole turn. Axis 1 is sound and would have
    // moved, but it stays too, so axes and quaternion remain in step.
    degenerate.RotateAboutAxis(1.0f, 2);
    ExpectVec(degenerate.axis0, 0.8f, 0.4f, 0.0f);
    ExpectVec(degenerate.axis1, 0, 1, 0);
    EXPECT_EQ(degenerate.rotation.w, 1.0f);
}

TEST(RegPose, VectorsAndCoordinatesFollowThePose) {
    RegPose pose;
    pose.SetEulerAngles(30, 40, 50);
    const Matrix3 m = EulerMatrix(30, 40, 50);
    const vec3 p(1.5f, -2.0f, 0.25f);
    vec3 turned, back, coords, world;
    // The last argument gives the direction: 0 applies the pose's turn, 1 undoes it.
    pose.RotateVector(turned, p, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((&turned.x)[i], m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z, 1e-5);
    pose.RotateVector(back, turned, 1);
    ExpectVec(back, p.x, p.y, p.z, 1e-5f);

    pose.ToPoseCoords(coords, p);
    // Coordinate i is the dot product of p with axis i, so the sum runs down column i, where the
    // forward turn runs along row i.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((&coords.x)[i], m[0][i] * p.x + m[1][i] * p.y + m[2][i] * p.z, 1e-5);
    pose.FromPoseCoords(world, coords);
    ExpectVec(world, p.x, p.y, p.z, 1e-5f);
    // Coordinates in the pose's frame are the inverse turn.
    vec3 inverse;
    pose.RotateVector(inverse, p, 1);
    ExpectVec(coords, inverse.x, inverse.y, inverse.z, 1e-5f);
}

TEST(RegPose, RotatedBoxExtent) {
    RegPose pose;
    vec3 size, low;
    EXPECT_EQ(pose.GetRotatedBoxExtent(size, low, {10, 20, 30}, 0), 1);
    ExpectVec(size, 10, 20, 30);
    ExpectVec(low, 0, 0, 0);
    // The margin is added once to each dimension, not once per side: 10 + 2 = 12. The negative
    // margin after it is ignored and does not shrink the box.
    pose.GetRotatedBoxExtent(size, low, {10, 20, 30}, 2);
    ExpectVec(size, 12, 22, 32);
    pose.GetRotatedBoxExtent(size, low, {10, 20, 30}, -2);
    ExpectVec(size, 10, 20, 30);

    pose.SetEulerAngles(90, 0, 0);
    pose.GetRotatedBoxExtent(size, low, {10, 20, 30}, 0);
    ExpectVec(size, 20, 10, 30);
    // The box turns about its own centre, which stays at x = 5; its new width of 20 then starts at
    // 5 - 10 = -5.
    EXPECT_EQ(low.x, -5.0f);

    // Turned 45 degrees about z the square 10 x 10 needs its diagonal.
    pose.SetEulerAngles(45, 0, 0);
    pose.GetRotatedBoxExtent(size, low, {10, 10, 4}, 0);
    // The diagonal is 14.14 and is rounded up to 15. The low corner at 5 - 7.07 = -2.07 goes down
    // to -3, so the whole-number box still covers the turned one.
    ExpectVec(size, 15, 15, 4);
    ExpectVec(low, -3, -3, 0);
}

TEST(RegPose, RotatedVoiBounds) {
    RegPose pose;
    const vec3 one(1, 1, 1), centre(50, 50, 50), limit(100, 100, 100);
    vec3 size, start;
    EXPECT_EQ(pose.GetRotatedVoiBounds(size, {10, 10, 10}, {20, 20, 20}, one, centre, limit, &start,
                                       nullptr),
              1);
    // Without margins given, 3 is added on both sides: the start is 10 - 3 = 7 and the size 20 + 6
    // = 26.
    ExpectVec(start, 7, 7, 7);
    ExpectVec(size, 26, 26, 26);

    // The padded range runs from -2 to 24. It is cut at 0, which shortens the size to 24 instead
    // of shifting the box.
    pose.GetRotatedVoiBounds(size, {1, 1, 1}, {20, 20, 20}, one, centre, limit, &start, nullptr);
    ExpectVec(start, 0, 0, 0);
    ExpectVec(size, 24, 24, 24);

    // The upper end is cut in the same way: 7 to 33 becomes 7 to 25, leaving 18.
    pose.GetRotatedVoiBounds(size, {10, 10, 10}, {20, 20, 20}, one, centre, {25, 25, 25}, &start,
                             nullptr);
    ExpectVec(size, 18, 18, 18);

    // Extra margins add to the built-in 3 by their absolute value: -2 gives 5 a side, 0 gives 3
    // and 4 gives 7. So x starts at 10 - 5 = 5 and measures 20 + 10 = 30. The box extent above
    // treats a negative margin differently.
    const int32_t margins[3] = {-2, 0, 4};
    pose.GetRotatedVoiBounds(size, {10, 10, 10}, {20, 20, 20}, one, centre, limit, &start, margins);
    ExpectVec(start, 5, 7, 3);
    ExpectVec(size, 30, 26, 34);

    // Scaled, then turned a quarter about z around the centre: x and y trade places.
    pose.SetEulerAngles(90, 0, 0);
    pose.GetRotatedVoiBounds(size, {10, 20, 5}, {20, 10, 10}, {1, 1, 2}, centre, limit, nullptr,
                             nullptr);
    // Scaling makes the region 10 to 30 in x, 20 to 30 in y and 10 to 30 in z. The quarter turn
    // about (50, 50) sends x to 70 to 80 and y to 10 to 30. The 3 a side comes last and is not
    // scaled, giving 16, 26, 26. The tolerance of 1 leaves room for rounding outwards.
    ExpectVec(size, 16, 26, 26, 1.0f);
    pose.GetRotatedVoiBounds(size, {10, 20, 5}, {20, 10, 10}, {1, 1, 2}, centre, limit, &start,
                             nullptr);
    // The same ranges less the margin: 70 - 3 = 67 and 10 - 3 = 7. The call before passed null for
    // the start, which is allowed when just the size is wanted.
    ExpectVec(start, 67, 7, 7, 1.0f);
}
