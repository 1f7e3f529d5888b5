#pragma once
// The arcball that turns the 3D slice view: a right-button drag rolls a virtual ball under the
// cursor, keys turn by a fixed step about the screen axes, presets and a one-step undo. The
// orientation logic is here; ApplyRotation and DrawBall (OpenGL) are defined with the view.
#include <cstdint>

#include "core/quaternion.h"
#include "core/vec3.h"

// The keys that turn the scene; the view maps its key events (the numeric pad included) onto
// them.
enum class BallKey { Other, PageUp, Home, Left, Right, Up, Down };

// A normalised window point (x right, y up, both -1..1) on the ball: a sphere near the centre,
// a hyperbolic sheet outside, so that points beyond the circle still turn the scene.
vec3 MapToBall(float x, float y);

// The orientation of a preset: 1, 2, anything else the default.
unitquaternion PresetOrientation(int preset);

class CBallController {
public:
    int keyStep = 5;  // degrees
    float color[3] = {0.0f, 0.0f, 0.0f};
    int showBall = 0;
    int ballVisible = 0;
    int displayList = 0;
    unitquaternion previous{1.0f, 0.0f, 0.0f, 0.0f};
    float radius = 0.6f;
    float winWidth = 0.0f;
    float winHeight = 0.0f;
    float dragPoint[2] = {0.0f, 0.0f};
    int dragging = 0;
    unitquaternion current{1.0f, 0.0f, 0.0f, 0.0f};

    CBallController() = default;
    CBallController(const CBallController&) = default;
    CBallController& operator=(const CBallController&) = default;
    virtual ~CBallController() = default;

    // 0x00BBGGRR.
    void SetColor(uint32_t colorref);
    void SetWindowSize(float width, float height) {
        winWidth = width;
        winHeight = height;
    }
    void BeginDrag(int x, int y);
    void MouseMove(int x, int y);
    void Reset();
    void Key(BallKey key);
    // The preset becomes the orientation; the one before it stays for Undo.
    void SetPreset(int preset);
    void Undo();

    // The turn that carries ball point a to ball point b (radius 0.6).
    unitquaternion RotationFromPoints(const vec3& a, const vec3& b) const;

    // OpenGL: multiply the current matrix by the orientation; draw the outline circle.
    void ApplyRotation() const;
    void DrawBall();

private:
    void Normalised(int x, int y, float& nx, float& ny) const;
};
