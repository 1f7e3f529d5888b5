/*
 * Keeps the scene's orientation as a quaternion and turns it by mouse drags, keys and presets. A
 * drag starts with BeginDrag, which stores the normalised cursor point; MouseMove then maps the
 * old and new points onto the ball and multiplies the turn between them into the orientation.
 * SetWindowSize must have given a non-zero size before that. The orientation saved at the start of
 * an action is what Undo restores.
 */
#include "navigation/engine/CBallController.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegree = 0.01745329251994f;

unitquaternion Turn(float degrees, const vec3& axis) {
    return unitquaternion::FromAxisAngle(degrees * kDegree, axis);
}

constexpr vec3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr vec3 kAxisY{0.0f, 1.0f, 0.0f};
constexpr vec3 kAxisZ{0.0f, 0.0f, 1.0f};

}  // namespace

vec3 MapToBall(float x, float y) {
    const float r2 = x * x + y * y;
    // Sphere and sheet meet at r2 = 0.5, where both give z = 0.707, so the turn does not jump as
    // the cursor crosses over. At (1, 0) the sheet gives 0.5.
    const float z = r2 < 0.5f ? std::sqrt(1.0f - r2) : 1.0f / (2.0f * std::sqrt(r2));
    return {x, y, z};
}

unitquaternion PresetOrientation(int preset) {
    if (preset == 1) return unitquaternion(Turn(75.0f, kAxisX) * Turn(10.0f, kAxisY));
    if (preset == 2) {
        quaternion base = Turn(90.0f, kAxisZ) * Turn(90.0f, kAxisX);
        base.Normalize();
        return unitquaternion(base * Turn(-10.0f, kAxisX) * Turn(10.0f, kAxisY));
    }
    quaternion standard = Turn(15.0f, kAxisX) * Turn(15.0f, kAxisY);
    standard.Normalize();
    return unitquaternion(standard);
}

void CBallController::SetColor(uint32_t colorref) {
    color[0] = static_cast<float>(colorref & 0xFF) / 255.0f;
    color[1] = static_cast<float>((colorref >> 8) & 0xFF) / 255.0f;
    color[2] = static_cast<float>((colorref >> 16) & 0xFF) / 255.0f;
}

void CBallController::Normalised(int x, int y, float& nx, float& ny) const {
    // In a window 400 wide, x = 0, 200 and 400 become -1, 0 and 1. The y term is reversed because
    // window rows count downwards.
    nx = (2.0f * static_cast<float>(x) - winWidth) / winWidth;
    ny = (winHeight - 2.0f * static_cast<float>(y)) / winHeight;
}

void CBallController::BeginDrag(int x, int y) {
    Normalised(x, y, dragPoint[0], dragPoint[1]);
    // Saved once per drag, not per move, so Undo takes back the whole drag.
    previous = current;
    ballVisible = showBall;
    dragging = 1;
}

unitquaternion CBallController::RotationFromPoints(const vec3& a, const vec3& b) const {
    vec3 axis = vec3::Cross(b, a);
    // Coinciding points have no cross product to turn about; the X axis stands in so that the axis
    // is not a zero vector, and the angle is then about zero.
    if (std::fabs(axis.x) < 1e-7f && std::fabs(axis.y) < 1e-7f && std::fabs(axis.z) < 1e-7f)
        axis = kAxisX;
    const vec3 chord = a - b;
    const float length = std::sqrt(vec3::Dot(chord, chord));
    // A chord c on a ball of radius r spans 2 * asin(c / 2r): with r = 0.6, a chord of 0.6 gives
    // 60 degrees. The clamp keeps asin defined for chords longer than the diameter.
    const float angle = 2.0f * std::asin(std::clamp(length / (2.0f * radius), -1.0f, 1.0f));
    return unitquaternion::FromAxisAngle(angle, axis);
}

void CBallController::MouseMove(int x, int y) {
    if (!dragging) return;
    float nx = 0.0f;
    float ny = 0.0f;
    Normalised(x, y, nx, ny);
    current *= RotationFromPoints(MapToBall(dragPoint[0], dragPoint[1]), MapToBall(nx, ny));
    // The next move starts from here, so each one adds only its own small turn.
    dragPoint[0] = nx;
    dragPoint[1] = ny;
}

void CBallController::Reset() {
    dragging = 0;
    dragPoint[0] = dragPoint[1] = 0.0f;
    ballVisible = 0;
}

void CBallController::Key(BallKey key) {
    previous = current;
    const float step = static_cast<float>(keyStep);
    switch (key) {
        case BallKey::PageUp: current *= Turn(step, kAxisZ); break;
        case BallKey::Home: current *= Turn(-step, kAxisZ); break;
        case BallKey::Left: current *= Turn(step, kAxisY); break;
        case BallKey::Right: current *= Turn(-step, kAxisY); break;
        case BallKey::Up: current *= Turn(step, kAxisX); break;
        case BallKey::Down: current *= Turn(-step, kAxisX); break;
        case BallKey::Other: return;
    }
    Reset();
}

void CBallController::SetPreset(int preset) {
    previous = current;
    current = PresetOrientation(preset);
    Reset();
}

void CBallController::Undo() {
    current = previous;
    Reset();
}
