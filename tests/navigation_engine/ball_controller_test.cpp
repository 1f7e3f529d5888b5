// The arcball: its mapping onto the ball, the turn between two points, drags, keys, presets and
// the one-step undo.
#include <gtest/gtest.h>

#include <cmath>

#include "navigation/engine/CBallController.h"

namespace {

// Checks the arcball's arithmetic without a window. MapToBall lifts a point to a vector,
// RotationFromPoints makes a unit quaternion from two such vectors, and a drag multiplies these
// turns onto the controller's current orientation. Keys and presets change the same orientation,
// and Undo goes back to the one kept before the last change. Angles are in radians, hence the
// factor for degrees.
constexpr float kDeg = 0.01745329251994f;

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
void ExpectQuaternion(const quaternion& q, float w, float x, float y, float z) {
    EXPECT_NEAR(q.w, w, 1e-5f);
    EXPECT_NEAR(q.v.x, x, 1e-5f);
    EXPECT_NEAR(q.v.y, y, 1e-5f);
    EXPECT_NEAR(q.v.z, z, 1e-5f);
}

TEST(Arcball, MapsTheCentreTheSphereAndTheSheet) {
    EXPECT_FLOAT_EQ(MapToBall(0, 0).z, 1.0f);
    // Sphere and sheet meet at radius sqrt(0.5), where sqrt(1 - r*r) and 0.5 / r are both 0.7071.
    // Beyond it the height is 0.5 / r: radius 2 gives 0.25, radius 1 gives 0.5.
    const float edge = std::sqrt(0.5f);
    EXPECT_NEAR(MapToBall(edge - 1e-4f, 0).z, MapToBall(edge + 1e-4f, 0).z, 1e-3f);
    EXPECT_FLOAT_EQ(MapToBall(2.0f, 0).z, 0.25f);
    EXPECT_FLOAT_EQ(MapToBall(0.6f, 0.8f).z, 0.5f);
}

TEST(Arcball, FromAxisAngleNormalisesTheAxis) {
    // The quaternion holds the half angle, 45 degrees. Without normalising, the axis of length 4
    // would give z = 2.83 instead of 0.7071.
    ExpectQuaternion(unitquaternion::FromAxisAngle(90 * kDeg, vec3(0, 0, 4)), std::sqrt(0.5f), 0,
                     0, std::sqrt(0.5f));
}

TEST(Arcball, TurnsBetweenPoints) {
    CBallController ball;
    const vec3 a = MapToBall(0.3f, -0.2f);
    // Equal and opposite points both have a zero cross product, yet one must give no turn and the
    // other a half turn.
    ExpectQuaternion(ball.RotationFromPoints(a, a), 1, 0, 0, 0);
    // Opposite points: no axis from the cross product, the clamp's largest angle about x.
    const vec3 p = MapToBall(0.5f, 0.5f);
    ExpectQuaternion(ball.RotationFromPoints(p, -p), 0, 1, 0, 0);
    // The new point comes first in the cross product: a move to the right turns about -y.
    const unitquaternion right = ball.RotationFromPoints(MapToBall(0, 0), MapToBall(0.1f, 0));
    EXPECT_LT(right.v.y, 0.0f);
    EXPECT_NEAR(right.v.x, 0.0f, 1e-7f);
}

TEST(Arcball, EachMoveTurnsFromThePreviousPoint) {
    CBallController ball;
    ball.SetWindowSize(200, 100);
    ball.BeginDrag(100, 50);  // the centre
    // In a 200x100 window, 20 pixels right of the centre is x = 20 / 100 = 0.2, and 20 pixels up
    // is y = 20 / 50 = 0.4.
    ball.MouseMove(120, 50);
    ball.MouseMove(120, 30);
    unitquaternion expected(1, 0, 0, 0);
    expected *= ball.RotationFromPoints(MapToBall(0, 0), MapToBall(0.2f, 0));
    expected *= ball.RotationFromPoints(MapToBall(0.2f, 0), MapToBall(0.2f, 0.4f));
    ExpectQuaternion(ball.current, expected.w, expected.v.x, expected.v.y, expected.v.z);
    ExpectQuaternion(ball.previous, 1, 0, 0, 0);
    ball.Reset();
    const unitquaternion before = ball.current;
    ball.MouseMove(10, 10);  // not dragging any more
    ExpectQuaternion(ball.current, before.w, before.v.x, before.v.y, before.v.z);
}

TEST(Arcball, KeysTurnFiveDegreesAboutTheirAxes) {
    struct Case {
        BallKey key;
        vec3 axis;
        float sign;
    };
    for (const Case& c : {Case{BallKey::PageUp, {0, 0, 1}, 1}, Case{BallKey::Home, {0, 0, 1}, -1},
                          Case{BallKey::Left, {0, 1, 0}, 1}, Case{BallKey::Right, {0, 1, 0}, -1},
                          Case{BallKey::Up, {1, 0, 0}, 1}, Case{BallKey::Down, {1, 0, 0}, -1}}) {
        CBallController ball;
        // Set by hand to show that a key press ends a drag.
        ball.dragging = 1;
        ball.Key(c.key);
        const unitquaternion turn = unitquaternion::FromAxisAngle(c.sign * 5 * kDeg, c.axis);
        ExpectQuaternion(ball.current, turn.w, turn.v.x, turn.v.y, turn.v.z);
        EXPECT_EQ(ball.dragging, 0);
        ball.Undo();
        ExpectQuaternion(ball.current, 1, 0, 0, 0);
    }
    CBallController ball;
    ball.Key(BallKey::Up);
    ball.Key(BallKey::Other);  // turns nothing, but is the new undo state
    ball.Undo();
    const unitquaternion up = unitquaternion::FromAxisAngle(5 * kDeg, vec3(1, 0, 0));
    ExpectQuaternion(ball.current, up.w, up.v.x, up.v.y, up.v.z);
}

TEST(Arcball, PresetsAndOneStepUndo) {
    ExpectQuaternion(PresetOrientation(0), 0.98296291f, 0.12940952f, 0.12940952f, 0.01703709f);
    // Number 7 gives the same orientation as preset 0.
    ExpectQuaternion(PresetOrientation(7), 0.98296291f, 0.12940952f, 0.12940952f, 0.01703709f);
    ExpectQuaternion(PresetOrientation(1), 0.79033439f, 0.60644491f, 0.06914530f, 0.05305705f);
    ExpectQuaternion(PresetOrientation(2), 0.5f, 0.40557979f, 0.5f, 0.57922797f);

    CBallController ball;
    ball.SetPreset(1);
    ball.SetPreset(2);
    ball.Undo();
    ExpectQuaternion(ball.current, 0.79033439f, 0.60644491f, 0.06914530f, 0.05305705f);
    // The second Undo neither goes back to the start nor returns to preset 2.
    ball.Undo();  // one step only
    ExpectQuaternion(ball.current, 0.79033439f, 0.60644491f, 0.06914530f, 0.05305705f);
}

TEST(Arcball, ColourFromAColorref) {
    CBallController ball;
    // A COLORREF keeps red in its lowest byte: 0x82 = 130 is red, 0x50 = 80 green and 0x1E = 30
    // blue.
    ball.SetColor(0x1E5082);
    EXPECT_FLOAT_EQ(ball.color[0], 130 / 255.0f);
    EXPECT_FLOAT_EQ(ball.color[1], 80 / 255.0f);
    EXPECT_FLOAT_EQ(ball.color[2], 30 / 255.0f);
}

}  // namespace
