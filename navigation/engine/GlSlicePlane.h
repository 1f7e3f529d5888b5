#pragma once
// One of the 3D view's three orthogonal slice planes: its corners in the view's normalised model
// coordinates and their window projection, so that a mouse point can be tested against the
// plane and the plane's depth under it found. No OpenGL call: the view projects, this decides.
#include <cstdint>

struct GlPoint3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// An edge stored as x = slope * y + intercept; an edge whose end points share a row holds this
// in both.
inline constexpr float kHorizontalEdge = 65535.0f;
// The depth reported where none is usable.
inline constexpr float kNoDepth = 65535.0f;

class GlSlicePlane {
public:
    // 0 = X-Y (at a z position), 1 = X-Z (at a y position), 2 = Z-Y (at an x position).
    uint8_t type = 0;
    GlPoint3 corners[4];
    // Window points: x, y counted down from the viewport's top row, z the depth in 0..1.
    GlPoint3 projected[4];
    float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f;
    float slope[4] = {};
    float intercept[4] = {};
    int isSet = 0;
    int isProjected = 0;

    // Edges by index join these corners: the quadrilateral's sides while 0 and 3 are opposite.
    static constexpr int kEdges[4][2] = {{0, 2}, {1, 3}, {0, 1}, {2, 3}};

    void Clear() { *this = GlSlicePlane(); }
    // Corners at position p along the plane's normal over the in-plane ranges [u0,u1], [w0,w1].
    int Set(int planeType, float p, float u0, float u1, float w0, float w1);
    int MoveTo(int planeType, float position);
    int SetProjected(int planeType, const GlPoint3& p0, const GlPoint3& p1, const GlPoint3& p2,
                     const GlPoint3& p3);
    // 1 when (x, y) lies on the projected plane; on a hit the depth there (or kNoDepth).
    int HitTest(int x, int y, float* depth = nullptr) const;

private:
    float DepthAtRow(int edge, float y) const;
    float DepthAlongEdge(int edge, float x, float y) const;
};
