/*
 * Holds a rectangle perpendicular to one axis and tells whether a window point falls on its
 * projection, and at what depth. Set places the corners and MoveTo shifts them; SetProjected takes
 * their four window points and prepares a bounding box and a line equation per edge, which HitTest
 * then reads. isSet and isProjected guard this order: without corners no projection is accepted,
 * and without a projection nothing is hit.
 */
#include "navigation/engine/GlSlicePlane.h"

#include <algorithm>
#include <cmath>

int GlSlicePlane::Set(int planeType, float p, float u0, float u1, float w0, float w1) {
    if (planeType < 0 || planeType > 2) {
        isSet = 0;
        return 0;
    }
    type = static_cast<uint8_t>(planeType);
    // The corners run (u0,w0), (u1,w0), (u0,w1), (u1,w1), which puts 0 and 3 opposite each other
    // as kEdges requires.
    const float u[4] = {u0, u1, u0, u1};
    const float w[4] = {w0, w0, w1, w1};
    for (int i = 0; i < 4; ++i) {
        if (planeType == 0) corners[i] = {u[i], w[i], p};
        else if (planeType == 1) corners[i] = {u[i], p, w[i]};
        else corners[i] = {p, u[i], w[i]};
    }
    isSet = 1;
    return 1;
}

// The stored projection is not touched, so HitTest answers for the former position until
// SetProjected is called again.
int GlSlicePlane::MoveTo(int planeType, float position) {
    if (!isSet || planeType != type) return 0;
    for (GlPoint3& c : corners) {
        if (type == 0) c.z = position;
        else if (type == 1) c.y = position;
        else c.x = position;
    }
    return 1;
}

int GlSlicePlane::SetProjected(int planeType, const GlPoint3& p0, const GlPoint3& p1,
                               const GlPoint3& p2, const GlPoint3& p3) {
    // Cleared first, so a refused call leaves no old projection to be hit.
    isProjected = 0;
    if (!isSet || planeType != type || planeType > 2) return 0;
    projected[0] = p0;
    projected[1] = p1;
    projected[2] = p2;
    projected[3] = p3;
    xMin = xMax = p0.x;
    yMin = yMax = p0.y;
    for (const GlPoint3& q : projected) {
        xMin = std::min(xMin, q.x);
        xMax = std::max(xMax, q.x);
        yMin = std::min(yMin, q.y);
        yMax = std::max(yMax, q.y);
    }
    for (int k = 0; k < 4; ++k) {
        const GlPoint3& a = projected[kEdges[k][0]];
        const GlPoint3& b = projected[kEdges[k][1]];
        const float dy = a.y - b.y;
        if (std::fabs(dy) < 1e-6f) {
            slope[k] = intercept[k] = kHorizontalEdge;
        } else {
            // From (10,0) to (30,40) the slope is 0.5 and the intercept 10, so row 20 is crossed
            // at x = 20. Solving for x suits the test along a row, but fails for a level edge,
            // hence the marker above.
            slope[k] = (a.x - b.x) / dy;
            intercept[k] = (a.y * b.x - a.x * b.y) / dy;
        }
    }
    isProjected = 1;
    return 1;
}

float GlSlicePlane::DepthAtRow(int edge, float y) const {
    const GlPoint3& a = projected[kEdges[edge][0]];
    const GlPoint3& b = projected[kEdges[edge][1]];
    // Linear in y between the end points. A level edge has no single depth for a row, unless both
    // ends share one point.
    if (std::fabs(b.y - a.y) > 1e-6f) return ((b.y - y) * a.z + (y - a.y) * b.z) / (b.y - a.y);
    if (std::fabs(b.x - a.x) < 1e-6f && std::fabs(b.y - y) < 1e-6f) return b.z;
    return kNoDepth;
}

float GlSlicePlane::DepthAlongEdge(int edge, float x, float y) const {
    const GlPoint3& a = projected[kEdges[edge][0]];
    const GlPoint3& b = projected[kEdges[edge][1]];
    // Interpolates over x where the edge has width and over y where it is vertical; an edge shrunk
    // to a point gives a depth only at that point.
    if (std::fabs(b.x - a.x) > 1e-6f) return ((b.x - x) * a.z + (x - a.x) * b.z) / (b.x - a.x);
    if (std::fabs(b.y - a.y) > 1e-6f) return ((b.y - y) * a.z + (y - a.y) * b.z) / (b.y - a.y);
    if (std::fabs(x - a.x) < 1e-6f && std::fabs(y - a.y) < 1e-6f) return a.z;
    return kNoDepth;
}

int GlSlicePlane::HitTest(int xi, int yi, float* depth) const {
    const float x = static_cast<float>(xi);
    const float y = static_cast<float>(yi);
    if (!isProjected || x < xMin || x > xMax || y < yMin || y > yMax) return 0;
    int code[4] = {};
    float crossing[4] = {};
    int count = 0;
    int sum = 0;
    for (int k = 0; k < 4; ++k) {
        const GlPoint3& a = projected[kEdges[k][0]];
        const GlPoint3& b = projected[kEdges[k][1]];
        const bool horizontal = slope[k] > 65530.0f && intercept[k] > 65530.0f;
        // A level edge has no crossing, so the point's own x is used: within a pixel of its row
        // and between its ends, the point counts as on the edge.
        const float xc = horizontal ? x : slope[k] * y + intercept[k];
        crossing[k] = xc;
        if (horizontal && std::fabs(y - a.y) >= 1.0f) continue;
        if (!(std::min(a.x, b.x) - 0.5f < xc && xc < std::max(a.x, b.x) + 0.5f)) continue;
        // 1 means on the edge within 0.1 pixel, 2 that the edge crosses left of the point, 3 that
        // it crosses right.
        code[k] = x - xc > 0.1f ? 2 : (xc - x > 0.1f ? 3 : 1);
        ++count;
        sum += code[k];
    }
    int onEdge = -1;
    for (int k = 0; k < 4 && onEdge < 0; ++k)
        if (code[k] == 1) onEdge = k;
    // An inside point has crossings on both sides: 2 + 3 = 5. Near a corner the half-pixel margin
    // can count a neighbouring edge too, giving 2 + 2 + 3 = 7, 2 + 3 + 3 = 8, or 10 with all four.
    const bool hit = onEdge >= 0 || (count == 2 && sum == 5) ||
                     (count == 3 && (sum == 7 || sum == 8)) || (count == 4 && sum == 10);
    if (!hit || depth == nullptr) return hit ? 1 : 0;

    float d = kNoDepth;
    if (sum == 5) {
        // The last edge crossing left and the last crossing right of the point; edge 0 stands in
        // for a side without one (a point on an edge can make the sum 5 without both sides).
        int left = 0;
        int right = 0;
        for (int k = 0; k < 4; ++k) {
            if (code[k] == 2) left = k;
            if (code[k] == 3) right = k;
        }
        const float dL = DepthAtRow(left, y);
        const float dR = DepthAtRow(right, y);
        // kNoDepth lies outside 0..1, so a side without a usable depth leaves the result at
        // kNoDepth although the hit still stands.
        if (dL >= 0.0f && dL <= 1.0f && dR >= 0.0f && dR <= 1.0f) {
            const float xl = crossing[left];
            const float xr = crossing[right];
            // Each side is weighted by the distance to the other: between x = 0 at depth 0.2 and x
            // = 100 at 0.6, x = 25 gets 0.3.
            if (std::fabs(xr - xl) > 1e-6f) d = ((x - xl) * dR + (xr - x) * dL) / (xr - xl);
            else if (std::fabs(x - xl) < 1e-6f) d = dL;
        }
    } else {
        d = DepthAlongEdge(onEdge >= 0 ? onEdge : 0, x, y);
    }
    *depth = d;
    return 1;
}
