#pragma once
// The two-dimensional region of interest of an image window, in the coordinates of the window's
// image: rectangle, ellipse, polygon, free region, square or circle. It draws itself at the
// window's zoom and offset, tells which handle a point hits and moves or resizes itself.
#include <cstdint>
#include <vector>

#include "platform/win_types.h"

class QPainter;

// 0 none, 1 rectangle, 2 ellipse, 3 polygon, 4 free region, 5 square, 6 circle; hit-testing also
// knows 7, a shape with a single handle at the middle of its right edge that is never drawn.
using RoiShape = int16_t;

// Handle codes of CRoi::HitTest.
enum RoiHandle : int {
    kRoiHitNone = 0,
    kRoiHitInside = 1,  // also a point on a polygon edge in draw mode 2
    kRoiHitTopLeft = 2,
    kRoiHitTopRight = 3,
    kRoiHitBottomLeft = 4,
    kRoiHitBottomRight = 5,
    kRoiHitLeft = 6,
    kRoiHitRight = 7,
    kRoiHitTop = 8,
    kRoiHitBottom = 9,
    kRoiHitVertex = 10,
    kRoiHitShape7Right = 11,
};

// Screen pixels per image pixel across (x) and down (y): a window stretched to the voxel sizes
// (a coronal or sagittal view of thick slices) has two. One number stands for both.
struct ScreenScale {
    double x, y;
    ScreenScale(double both) : x(both), y(both) {}  // NOLINT(google-explicit-constructor)
    ScreenScale(double across, double down) : x(across), y(down) {}
};

// The record part of a ROI. It is never written to a file, so it keeps the natural alignment: a
// packed record would leave nPoints misaligned for every reference taken to it.
struct tagROI {
    RoiShape nShape;
    RECT rcBound;  // image coordinates, kept with left <= right and top <= bottom
    int32_t nPoints;
};

class CRoi : public tagROI {
public:
    CRoi();
    virtual ~CRoi() = default;
    CRoi(const CRoi&) = default;
    CRoi& operator=(const CRoi&) = default;

    // Back to an empty, editable free region without points.
    void Reset();

    // Draw modes: 0 paints the shape as a region with the fill brush, 1 draws the outline with
    // handles at the bounding rectangle, 2 as 1 but with a handle at every polygon vertex.
    // Drawing inverts the pixels it touches, so drawing the same ROI twice erases it.
    void Draw(QPainter& dc, const RECT& offset, ScreenScale scale, const int* mode,
              int withHandles) const;
    void DrawAt(QPainter& dc, POINT point, ScreenScale scale, const int* mode,
                int withHandles) const;

    // The handle code under a point given in the scaled image coordinates of the window;
    // vertex gets the polygon vertex or edge found in mode 2 (-1 for none).
    int HitTest(POINT point, ScreenScale scale, int* vertex, const int* mode) const;

    // Adds the four deltas to the four sides.
    void Offset(const RECT& delta);
    // Applies a new bounding rectangle: polygon points follow, a square or circle stays one. The
    // caller's rectangle is put in order and adjusted in place. Returns 1.
    int SetRect(RECT& rect);
    // Sign -1, 0 (off) or 1; a degenerate rectangle keeps the old one.
    void SetState(int sign, int editable, const RECT* rect, const SIZE* imageSize);
    void SetPoints(const POINT* points, int32_t count);

    // The bounding rectangle on the screen at a scale, moved by the offset rectangle's sides.
    RECT ScreenRect(const RECT& offset, ScreenScale scale) const;
    // The polygon points mapped into a screen rectangle made by ScreenRect.
    std::vector<POINT> ScreenPoints(const RECT& screen, ScreenScale scale, POINT origin) const;

    SIZE szImage{0, 0};
    int32_t bEditable = 1;
    std::vector<POINT> pPoints;  // polygon, image coordinates; nPoints mirrors its size
    std::vector<RECT> rgn;       // free region as rectangles in image coordinates; empty: none
    uint8_t bHollow = 1;
    int32_t iSign = 0;
};
