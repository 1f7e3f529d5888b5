/*
 * Keeps a region's bounding rectangle and polygon points in image coordinates and turns them into
 * window pixels on demand. Offset hands its result to SetRect, which carries polygon points from
 * the old rectangle to the new one before replacing it, so rectangle and points stay in step.
 * HitTest scales the same data and compares it with a point in scaled image coordinates, whereas
 * ScreenRect and ScreenPoints also apply the window's offset.
 */
#include "display/engine/CRoi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kHandleHalf = 3;

// Rounds half away from zero.
int32_t Round(double v) { return static_cast<int32_t>(std::round(v)); }

void Order(RECT& r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

// A handle spans -3 up to, not including, +3 around its point.
bool OnHandle(POINT p, int32_t x, int32_t y) {
    return p.x >= x - kHandleHalf && p.x < x + kHandleHalf && p.y >= y - kHandleHalf &&
           p.y < y + kHandleHalf;
}

bool Inside(POINT p, const RECT& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A point of an edge: inside its bounding box widened by 1 and nearer than 2 pixels to its line.
bool OnEdge(POINT p, POINT a, POINT b) {
    // The distance computed below is to the endless line through a and b, so this box is what
    // limits a hit to the segment.
    if (p.x < std::min(a.x, b.x) - 1 || p.x > std::max(a.x, b.x) + 1) return false;
    if (p.y < std::min(a.y, b.y) - 1 || p.y > std::max(a.y, b.y) + 1) return false;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0) return std::hypot(p.x - a.x, p.y - a.y) < 2;
    return std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / length < 2;
}

// Non-zero winding rule at the pixel's centre, as a winding polygon region holds its pixels.
bool InPolygon(POINT p, const std::vector<POINT>& poly) {
    // Polygon vertices are whole numbers, so a centre at .5 never shares a vertex's height and no
    // crossing is counted twice.
    const double px = p.x + 0.5, py = p.y + 0.5;
    int winding = 0;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const POINT a = poly[j], b = poly[i];
        const double cross = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
        // Counts the edges crossing to the right of the centre, +1 for growing y and -1 for
        // falling y. With a = (10, 0), b = (10, 10) and centre (0.5, 5.5), cross is 95, so winding
        // goes up by one.
        if (a.y <= py) {
            if (b.y > py && cross > 0) ++winding;
        } else if (b.y <= py && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// Maps a coordinate proportionally from an image span into a screen span.
int32_t Proportional(int32_t v, int32_t imageFrom, int32_t imageSpan, int32_t screenFrom,
                     int32_t screenSpan) {
    if (imageSpan == 0) return screenFrom;
    // The product is formed in double, so it can't overflow an integer. For v 15, image span 20
    // from 10 and screen span 50 from 100: 5 * 50 / 20 = 12.5, rounded to 13, giving 113.
    return screenFrom + Round(static_cast<double>(v - imageFrom) * screenSpan / imageSpan);
}

}  // namespace

CRoi::CRoi() : tagROI{4, {0, 0, 0, 0}, 0} {}

void CRoi::Reset() {
    pPoints.clear();
    nPoints = 0;
    rcBound = {0, 0, 0, 0};
    nShape = 4;
    rgn.clear();
    bEditable = 1;
}

// The source must not lie inside pPoints, and a negative count empties the polygon. rcBound is
// left alone although points are mapped relative to it, so the caller has to make them agree; a
// later SetRect moves the points.
void CRoi::SetPoints(const POINT* points, int32_t count) {
    pPoints.assign(points, points + std::max(count, 0));
    nPoints = static_cast<int32_t>(pPoints.size());
}

RECT CRoi::ScreenRect(const RECT& offset, ScreenScale s) const {
    // The corner is truncated but the size is rounded from the image size, so a region 3 wide at
    // scale 1.5 covers 5 pixels wherever it lies.
    const int32_t left = static_cast<int32_t>(rcBound.left * s.x);
    const int32_t top = static_cast<int32_t>(rcBound.top * s.y);
    RECT r{left + offset.left, top + offset.top,
           left + Round((rcBound.right - rcBound.left) * s.x) + offset.right,
           top + Round((rcBound.bottom - rcBound.top) * s.y) + offset.bottom};
    Order(r);
    return r;
}

std::vector<POINT> CRoi::ScreenPoints(const RECT& screen, ScreenScale s, POINT origin) const {
    const int32_t imageWidth = rcBound.right - rcBound.left,
                  imageHeight = rcBound.bottom - rcBound.top;
    const int32_t screenWidth = screen.right - screen.left,
                  screenHeight = screen.bottom - screen.top;
    // With equal sizes the points are scaled and shifted by origin, and the position of screen is
    // not used; otherwise origin is ignored and points are mapped between the two rectangles.
    const bool shifted = screenWidth == imageWidth && screenHeight == imageHeight;
    std::vector<POINT> out(pPoints.size());
    for (size_t i = 0; i < pPoints.size(); ++i) {
        const POINT p = pPoints[i];
        if (shifted)
            out[i] = {static_cast<int32_t>(p.x * s.x + origin.x),
                      static_cast<int32_t>(p.y * s.y + origin.y)};
        else
            out[i] = {Proportional(p.x, rcBound.left, imageWidth, screen.left, screenWidth),
                      Proportional(p.y, rcBound.top, imageHeight, screen.top, screenHeight)};
    }
    return out;
}

int CRoi::HitTest(POINT p, ScreenScale s, int* vertex, const int* mode) const {
    if (nShape == 0 || !bEditable) return kRoiHitNone;
    const RECT r{Round(rcBound.left * s.x), Round(rcBound.top * s.y), Round(rcBound.right * s.x),
                 Round(rcBound.bottom * s.y)};
    // A null mode counts as not 2, so a polygon is then tested by its bounding rectangle.
    const bool polygonMode2 = nShape == 3 && mode && *mode == 2;
    if (!polygonMode2 || pPoints.empty()) {
        if ((nShape == 3 || nShape == 7) && pPoints.empty()) return kRoiHitNone;
        const int32_t midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        // Handles come before the interior because they overlap it; where handles overlap each
        // other, the first one tested wins.
        if (OnHandle(p, r.left, r.top)) return kRoiHitTopLeft;
        if (OnHandle(p, r.right, r.top)) return kRoiHitTopRight;
        if (OnHandle(p, r.left, r.bottom)) return kRoiHitBottomLeft;
        if (OnHandle(p, r.right, r.bottom)) return kRoiHitBottomRight;
        if (nShape == 1 || nShape == 2) {
            if (OnHandle(p, r.left, midY)) return kRoiHitLeft;
            if (OnHandle(p, r.right, midY)) return kRoiHitRight;
            if (OnHandle(p, midX, r.top)) return kRoiHitTop;
            if (OnHandle(p, midX, r.bottom)) return kRoiHitBottom;
        }
        if (nShape == 7 && OnHandle(p, r.right, midY)) return kRoiHitShape7Right;
        return Inside(p, r) ? kRoiHitInside : kRoiHitNone;
    }
    std::vector<POINT> scaled(pPoints.size());
    std::transform(pPoints.begin(), pPoints.end(), scaled.begin(), [s](POINT q) {
        return POINT{Round(q.x * s.x), Round(q.y * s.y)};
    });
    if (vertex) {
        *vertex = -1;
        for (size_t i = 0; i < scaled.size(); ++i) {
            if (OnHandle(p, scaled[i].x, scaled[i].y)) {
                *vertex = static_cast<int>(i);
                return kRoiHitVertex;
            }
        }
        // Edge i - 1 -> i; the closing edge runs from the last vertex to vertex 0.
        for (size_t i = 1; i <= scaled.size(); ++i) {
            // With four vertices, i = 4 tests the edge from 3 to 0 and reports 3. A single vertex
            // gives an edge of length zero, which OnEdge treats as a point.
            if (OnEdge(p, scaled[i - 1], scaled[i % scaled.size()])) {
                *vertex = static_cast<int>(i - 1);
                return kRoiHitInside;
            }
        }
    }
    return InPolygon(p, ScreenPoints(r, s, {0, 0})) ? kRoiHitInside : kRoiHitNone;
}

int CRoi::SetRect(RECT& rect) {
    const RECT old = rcBound;
    if (nShape == 3 && !pPoints.empty()) {
        const int32_t newWidth = rect.right - rect.left, newHeight = rect.bottom - rect.top;
        const int32_t oldWidth = old.right - old.left, oldHeight = old.bottom - old.top;
        for (POINT& p : pPoints) {
            // A pure move adds whole numbers, so the shape suffers no rounding.
            if (newWidth == oldWidth && newHeight == oldHeight) {
                p.x += rect.left - old.left;
                p.y += rect.top - old.top;
            } else {
                // Uses the rectangle before it is ordered, so a flipped one mirrors the points:
                // from 0..10 to 10..0, x = 2 becomes 10 + 2 * -10 / 10 = 8.
                p.x = Proportional(p.x, old.left, oldWidth, rect.left, newWidth);
                p.y = Proportional(p.y, old.top, oldHeight, rect.top, newHeight);
            }
        }
    }
    Order(rect);
    if (nShape == 5 || nShape == 6) {
        // An unchanged right side lets the height set the width; otherwise the width sets the
        // height. From 0,0,10,10 to 0,0,10,14 the result is 14 by 14.
        if (rect.right == old.right)
            rect.right = rect.left + (rect.bottom - rect.top);
        else
            rect.bottom = rect.top + (rect.right - rect.left);
    }
    rcBound = rect;
    return 1;
}

void CRoi::Offset(const RECT& delta) {
    RECT r{rcBound.left + delta.left, rcBound.top + delta.top, rcBound.right + delta.right,
           rcBound.bottom + delta.bottom};
    Order(r);
    SetRect(r);
}

void CRoi::SetState(int sign, int editable, const RECT* rect, const SIZE* imageSize) {
    iSign = sign > 0 ? 1 : (sign < 0 ? -1 : 0);
    // Only the low byte counts, and sign 0 forces the region to be non-editable, which makes
    // HitTest report nothing.
    bEditable = iSign == 0 ? 0 : (editable & 0xFF);
    if (rect && rect->left != rect->right && rect->top != rect->bottom) {
        RECT r = *rect;
        Order(r);
        // Bypasses SetRect, so polygon points are not moved and a square is not enforced.
        rcBound = r;
    }
    if (imageSize) szImage = *imageSize;
}
