/*
 * Checks how a region of interest keeps its geometry, answers hit tests and paints itself.
 * Rectangles and points are held in image pixels, while HitTest and DrawAt take the zoom, and the
 * hit points are given in zoomed pixels. Regions are set up by shape and SetState, and polygons
 * get their vertices from SetPoints afterwards. The drawing tests rely on inverting: each expected
 * colour is the canvas colour XORed with the pen or fill colour, and drawing the same thing twice
 * restores the canvas.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "display/engine/CRoi.h"

namespace {

CRoi Shape(RoiShape shape, RECT rect) {
    CRoi roi;
    roi.nShape = shape;
    // Switches the region on and makes it editable; without both, HitTest answers nothing.
    roi.SetState(1, 1, &rect, nullptr);
    return roi;
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Roi, ConstructedAsAnEditableHollowFreeRegionThatIsOff) {
    CRoi roi;
    EXPECT_EQ(roi.nShape, 4);
    EXPECT_EQ(roi.nPoints, 0);
    EXPECT_EQ(roi.bEditable, 1);
    EXPECT_EQ(roi.bHollow, 1);
    EXPECT_EQ(roi.iSign, 0);
    EXPECT_TRUE(roi.rgn.empty());
}

struct HitCase {
    RoiShape shape;
    double scale;
    // In zoomed pixels, unlike the region's rectangle, which stays in image pixels.
    POINT point;
    int expected;
};

TEST(Roi, HitTestFindsHandlesAndInsideAtSeveralZooms) {
    // The rectangle (10, 20) - (30, 60) is (20, 40) - (60, 120) at zoom 2 and (5, 10) - (15, 30) at 0.5.
    const RECT rect{10, 20, 30, 60};
    // A handle reaches from 3 pixels before its point to 2 after it. Around the corner at x = 10,
    // 7 hits while 6 and 13 miss; around x = 30, 32 hits and 33 misses. The bottom edge at 60 is
    // therefore already caught at 57, but not at 56.
    const HitCase cases[] = {
        {1, 1, {10, 20}, kRoiHitTopLeft},
        {1, 1, {7, 17}, kRoiHitTopLeft},  // 3 left and above: on the handle
        {1, 1, {13, 20}, kRoiHitInside},  // 3 right: past the handle
        {1, 1, {6, 20}, kRoiHitNone},
        {1, 1, {30, 20}, kRoiHitTopRight},
        {1, 1, {10, 60}, kRoiHitBottomLeft},
        {1, 1, {32, 62}, kRoiHitBottomRight},
        {1, 1, {33, 60}, kRoiHitNone},
        {1, 1, {10, 40}, kRoiHitLeft},
        {1, 1, {30, 40}, kRoiHitRight},
        {1, 1, {20, 20}, kRoiHitTop},
        {1, 1, {20, 60}, kRoiHitBottom},
        {1, 1, {20, 40}, kRoiHitInside},
        {1, 1, {26, 56}, kRoiHitInside},
        {2, 1, {20, 57}, kRoiHitBottom},  // the ellipse has edge handles too
        {5, 1, {10, 40}, kRoiHitInside},  // the square has corner handles only
        {6, 1, {20, 20}, kRoiHitInside},
        {6, 1, {30, 60}, kRoiHitBottomRight},
        {4, 1, {10, 20}, kRoiHitTopLeft},  // a free region is tested by its rectangle
        {1, 2, {20, 40}, kRoiHitTopLeft},
        {1, 2, {60, 80}, kRoiHitRight},
        {1, 2, {40, 118}, kRoiHitBottom},
        {1, 2, {31, 60}, kRoiHitInside},
        {1, 2, {30, 20}, kRoiHitNone},
        {1, 0.5, {5, 10}, kRoiHitTopLeft},
        {1, 0.5, {15, 20}, kRoiHitRight},
        {1, 0.5, {10, 30}, kRoiHitBottom},
        {1, 0.5, {20, 20}, kRoiHitNone},
        {0, 1, {20, 40}, kRoiHitNone},
    };
    for (const HitCase& c : cases) {
        const CRoi roi = Shape(c.shape, rect);
        const int mode = 2;
        EXPECT_EQ(roi.HitTest(c.point, c.scale, nullptr, &mode), c.expected)
            << "shape " << c.shape << " zoom " << c.scale << " at " << c.point.x << ","
            << c.point.y;
    }
}

TEST(Roi, NotEditableOrSwitchedOffAnswersNothing) {
    CRoi roi = Shape(1, {10, 20, 30, 60});
    roi.SetState(1, 0, nullptr, nullptr);
    // The point is the rectangle's centre, which would answer inside if the region were editable.
    EXPECT_EQ(roi.HitTest({20, 40}, 1, nullptr, nullptr), kRoiHitNone);
    roi.SetState(0, 1, nullptr, nullptr);  // off clears editable whatever is passed
    EXPECT_EQ(roi.bEditable, 0);
    EXPECT_EQ(roi.iSign, 0);
    // A negative state is stored as -1 whatever its size here, and unlike 0 it leaves the editable
    // flag as passed.
    roi.SetState(-7, 0x101, nullptr, nullptr);
    EXPECT_EQ(roi.iSign, -1);
    EXPECT_EQ(roi.bEditable, 1);  // the low byte
}

TEST(Roi, ShapeSevenHasOnlyItsRightMiddleHandle) {
    CRoi roi = Shape(7, {10, 20, 30, 60});
    // This point is on the right-middle handle, yet shape 7 answers nothing at all until it has
    // points.
    EXPECT_EQ(roi.HitTest({30, 40}, 1, nullptr, nullptr), kRoiHitNone);  // needs points
    const POINT p{10, 20};
    roi.SetPoints(&p, 1);
    EXPECT_EQ(roi.HitTest({30, 40}, 1, nullptr, nullptr), kRoiHitShape7Right);
    // On a plain rectangle this would be the left-middle handle; here it counts as the inside.
    EXPECT_EQ(roi.HitTest({10, 40}, 1, nullptr, nullptr), kRoiHitInside);
}

TEST(Roi, PolygonInModeTwoHitsVerticesEdgesAndInside) {
    // A right triangle (10, 10), (50, 10), (10, 50) at zoom 1 and 2.
    const POINT triangle[] = {{10, 10}, {50, 10}, {10, 50}};
    CRoi roi = Shape(3, {10, 10, 50, 50});
    roi.SetPoints(triangle, 3);
    const int mode = 2;
    struct Case {
        double scale;
        POINT point;
        int code, vertex;
    };
    // For an edge hit the vertex output is the index where the edge starts, and -1 means neither
    // vertex nor edge. (8, 52) is 2 pixels off vertex 2 and still hits it; (40, 40) is past the
    // long edge, where x + y = 60. At zoom 2, (40, 40) is image point (20, 20) and so inside.
    const Case cases[] = {
        {1, {50, 10}, kRoiHitVertex, 1},  {1, {8, 52}, kRoiHitVertex, 2},
        {1, {30, 11}, kRoiHitInside, 0},  // on edge 0 -> 1
        {1, {30, 30}, kRoiHitInside, 1},  // on edge 1 -> 2
        {1, {10, 30}, kRoiHitInside, 2},  // on the closing edge 2 -> 0
        {1, {20, 20}, kRoiHitInside, -1}, {1, {40, 40}, kRoiHitNone, -1},
        {2, {100, 20}, kRoiHitVertex, 1}, {2, {40, 40}, kRoiHitInside, -1},
        {2, {80, 80}, kRoiHitNone, -1},
    };
    for (const Case& c : cases) {
        // 99 is not an expected result, so a HitTest that leaves the output unwritten is caught.
        int vertex = 99;
        EXPECT_EQ(roi.HitTest(c.point, c.scale, &vertex, &mode), c.code)
            << c.point.x << "," << c.point.y;
        EXPECT_EQ(vertex, c.vertex) << c.point.x << "," << c.point.y;
    }
    // Without a vertex output only the region answers; in mode 1 the bounding rectangle does.
    EXPECT_EQ(roi.HitTest({50, 10}, 1, nullptr, &mode), kRoiHitNone);
    const int mode1 = 1;
    // (50, 10) is now the rectangle's top-right corner, and (40, 40), outside the triangle, is
    // inside the rectangle.
    EXPECT_EQ(roi.HitTest({50, 10}, 1, nullptr, &mode1), kRoiHitTopRight);
    EXPECT_EQ(roi.HitTest({40, 40}, 1, nullptr, &mode1), kRoiHitInside);
}

TEST(Roi, SetRectKeepsSquaresSquareAndMovesPolygonPoints) {
    struct Case {
        RoiShape shape;
        RECT old, requested, result;
    };
    // For shapes 5 and 6 the edge that moved sets the side. With right moved to 30 the width is
    // 20, so bottom becomes 10 + 20 = 30. With left moved to 5 the height stays 10, so right
    // becomes 5 + 10 = 15.
    const Case cases[] = {
        {1, {10, 10, 20, 20}, {25, 5, 12, 30}, {12, 5, 25, 30}},    // put in order
        {5, {10, 10, 20, 20}, {10, 10, 30, 20}, {10, 10, 30, 30}},  // right edge: bottom follows
        {5, {10, 10, 20, 20}, {10, 10, 20, 40}, {10, 10, 40, 40}},  // bottom edge: right follows
        {6, {10, 10, 20, 20}, {5, 10, 20, 20}, {5, 10, 15, 20}},    // left edge: right follows
    };
    for (const Case& c : cases) {
        CRoi roi = Shape(c.shape, c.old);
        // A copy, because SetRect writes the adjusted rectangle back to its argument; both it and
        // the stored bounds are checked.
        RECT r = c.requested;
        EXPECT_EQ(roi.SetRect(r), 1);
        EXPECT_TRUE(Same(roi.rcBound, c.result)) << c.shape;
        EXPECT_TRUE(Same(r, c.result)) << c.shape;
    }

    const POINT points[] = {{10, 10}, {14, 20}, {20, 12}};
    CRoi polygon = Shape(3, {10, 10, 20, 20});
    polygon.SetPoints(points, 3);
    RECT wider{10, 10, 30, 20};  // twice the width
    polygon.SetRect(wider);
    // Points scale about the left edge: 10 + (14 - 10) x 20 / 10 = 18, and likewise 20 becomes 30.
    // The height is unchanged, so y stays.
    EXPECT_EQ(polygon.pPoints[1].x, 18);
    EXPECT_EQ(polygon.pPoints[2].x, 30);
    EXPECT_EQ(polygon.pPoints[1].y, 20);
    RECT moved{15, 13, 35, 23};  // same size: a shift
    polygon.SetRect(moved);
    // The shift is (5, 3), applied to the already widened points: 10 becomes 15 and 18 becomes 23.
    EXPECT_EQ(polygon.pPoints[0].x, 15);
    EXPECT_EQ(polygon.pPoints[0].y, 13);
    EXPECT_EQ(polygon.pPoints[1].x, 23);

    // A polygon with no width still resizes without dividing by zero.
    const POINT line[] = {{5, 0}, {5, 9}};
    CRoi flat = Shape(3, {5, 0, 6, 10});
    // Written directly, since SetState keeps the old rectangle when it is handed a degenerate one.
    flat.rcBound = {5, 0, 5, 10};
    flat.SetPoints(line, 2);
    RECT grown{5, 0, 15, 10};
    flat.SetRect(grown);
    // With an old width of 0 there is no ratio to scale by, so the point keeps its distance of 0
    // from the left edge.
    EXPECT_EQ(flat.pPoints[1].x, 5);
}

TEST(Roi, OffsetMovesAndResizesInImageCoordinates) {
    CRoi roi = Shape(1, {10, 10, 20, 20});
    // Each field is added to the side of the same name: 10 + 5, 10 - 5, 20 + 5 and 20 - 5.
    roi.Offset({5, -5, 5, -5});
    EXPECT_TRUE(Same(roi.rcBound, {15, 5, 25, 15}));
    // Left becomes 15 + 20 = 35, past right at 25, so the two are swapped.
    roi.Offset({20, 0, 0, 0});  // left past right: put in order
    EXPECT_TRUE(Same(roi.rcBound, {25, 5, 35, 15}));
}

TEST(Roi, SetStateKeepsTheRectangleForADegenerateOne) {
    CRoi roi = Shape(1, {10, 10, 20, 20});
    const RECT flat{0, 5, 30, 5};
    const SIZE image{64, 48};
    // The rectangle has no height and is ignored, but the image size in the same call is still
    // taken.
    roi.SetState(1, 1, &flat, &image);
    EXPECT_TRUE(Same(roi.rcBound, {10, 10, 20, 20}));
    EXPECT_EQ(roi.szImage.cx, 64);
    // Reversed corners still enclose an area, so they are put in order rather than ignored.
    const RECT reversed{30, 40, 0, 5};
    roi.SetState(1, 1, &reversed, nullptr);
    EXPECT_TRUE(Same(roi.rcBound, {0, 5, 30, 40}));
}

TEST(Roi, ScreenRectScalesAndOffsets) {
    CRoi roi = Shape(1, {3, 5, 8, 10});
    const RECT r = roi.ScreenRect({100, 200, 100, 200}, 1.5);
    // left trunc(4.5) = 4, width round(7.5) = 8, top trunc(7.5) = 7, height round(7.5) = 8
    EXPECT_TRUE(Same(r, {104, 207, 112, 215}));
}

// The canvas's red, which the xor tests invert.
constexpr int kRed = 10;

class RoiDraw : public testing::Test {
protected:
    // A plain colour with three different channels shows which of them an XOR has inverted.
    RoiDraw() : canvas(80, 80, QImage::Format_RGB32) { canvas.fill(qRgb(kRed, 20, 30)); }
    void Draw(const CRoi& roi, int mode, int handles, double scale = 1) {
        QPainter p(&canvas);
        roi.DrawAt(p, {0, 0}, scale, &mode, handles);
    }
    QRgb At(int x, int y) const { return canvas.pixel(x, y); }
    QImage canvas;
    const QRgb background = qRgb(kRed, 20, 30);
    // Cyan is (0, 255, 255): red stays as it was, while green and blue are inverted.
    const QRgb cyanXor = qRgb(kRed ^ 0, 20 ^ 255, 30 ^ 255);
};

TEST_F(RoiDraw, RectangleOutlineIsInvertedInCyanAndErasedByASecondDraw) {
    const CRoi roi = Shape(1, {10, 10, 40, 30});
    const QImage before = canvas;
    Draw(roi, 2, 0, 2);  // (20, 20) - (80, 60): the outline covers 20 .. 79 and 20 .. 59
    // A corner belongs to two sides but must be inverted only once, as a second XOR would bring
    // the background back.
    EXPECT_EQ(At(20, 20), cyanXor);
    EXPECT_EQ(At(50, 59), cyanXor);
    EXPECT_EQ(At(79, 40), cyanXor);
    EXPECT_EQ(At(50, 60), background);
    EXPECT_EQ(At(50, 40), background);  // hollow
    Draw(roi, 2, 0, 2);
    EXPECT_EQ(canvas, before);
}

TEST_F(RoiDraw, HandlesAreGreyFramedCyanSquares) {
    const CRoi roi = Shape(1, {20, 20, 50, 50});
    Draw(roi, 2, 1);
    const QRgb greyXor = qRgb(kRed ^ 128, 20 ^ 128, 30 ^ 128);
    // The handle on (20, 35) covers columns 17 to 22, the same reach as in the hit test, so column
    // 23 is untouched.
    EXPECT_EQ(At(17, 35), greyXor);  // left-middle handle frame
    EXPECT_EQ(At(18, 34), cyanXor);  // its inside
    EXPECT_EQ(At(23, 35), background);
    EXPECT_EQ(At(35, 35), cyanXor);  // the centre marker
}

TEST_F(RoiDraw, HollowRegionInModeZeroPaintsNothingAndFilledOneInvertsRed) {
    CRoi roi = Shape(1, {10, 10, 20, 20});
    const QImage before = canvas;
    Draw(roi, 0, 0);
    EXPECT_EQ(canvas, before);
    roi.bHollow = 0;
    // At zoom 2 the rectangle is (20, 20) - (40, 40). The red fill changes the red channel alone.
    Draw(roi, 0, 0, 2);
    EXPECT_EQ(At(30, 30), qRgb(kRed ^ 255, 20, 30));
    EXPECT_EQ(At(41, 30), background);
}

TEST_F(RoiDraw, PolygonHandlesSitOnItsVerticesInModeTwo) {
    const POINT triangle[] = {{10, 10}, {50, 10}, {10, 50}};
    CRoi roi = Shape(3, {10, 10, 50, 50});
    roi.SetPoints(triangle, 3);
    Draw(roi, 2, 1);
    // The handle spans 47 to 52 across and 7 to 12 down, so this pixel is within its frame.
    EXPECT_EQ(At(51, 11), cyanXor);  // inside the handle at (50, 10)
    EXPECT_EQ(At(30, 30), cyanXor);  // on the long edge
    // Inside the bounding rectangle but past the long edge, so a fill or outline by rectangle
    // would show up here.
    EXPECT_EQ(At(45, 45), background);
}

TEST_F(RoiDraw, FilledEllipseAtHighZoomIsInvertedWhole) {
    // The ellipse region reaches one image pixel past the bounding rectangle: at zoom 8 that is
    // (16, 16) - (56, 56), centre (36, 36).
    CRoi roi = Shape(2, {2, 2, 6, 6});
    roi.bHollow = 0;
    Draw(roi, 0, 0, 8);
    const QRgb redXor = qRgb(kRed ^ 255, 20, 30);
    // All lie within 20 of the centre. (36, 54) and (54, 36) are beyond 48, where the bounding
    // rectangle ends at this zoom, so clipping to it would lose them.
    for (POINT p : {POINT{36, 36}, POINT{36, 54}, POINT{54, 36}, POINT{36, 17}})
        EXPECT_EQ(At(p.x, p.y), redXor) << p.x << "," << p.y;
    // (36, 57) is 21 below the centre, and the two diagonal points are about 25 away, inside the
    // square but outside the circle.
    for (POINT p : {POINT{36, 57}, POINT{18, 18}, POINT{54, 54}})
        EXPECT_EQ(At(p.x, p.y), background) << p.x << "," << p.y;
}

TEST_F(RoiDraw, EllipseOutlineFollowsTheCurve) {
    const CRoi roi = Shape(2, {10, 10, 50, 30});  // outline over 10 .. 49 and 10 .. 29
    Draw(roi, 2, 0);
    for (POINT p : {POINT{30, 10}, POINT{30, 29}, POINT{10, 20}, POINT{49, 20}})
        EXPECT_EQ(At(p.x, p.y), cyanXor) << p.x << "," << p.y;
    // Two corners of the rectangle and the centre: the curve leaves the corners free, and without
    // handles there is no centre marker.
    for (POINT p : {POINT{10, 10}, POINT{49, 29}, POINT{30, 20}})
        EXPECT_EQ(At(p.x, p.y), background) << p.x << "," << p.y;
}

TEST_F(RoiDraw, WhatLiesOutsideTheBoundingRectangleIsDrawnToo) {
    // Neither a free region nor points set after the rectangle move the bounding rectangle.
    CRoi region;
    region.nShape = 4;
    region.bHollow = 0;
    // Right and bottom are exclusive, so the first rectangle paints column 39 but not column 40.
    region.rgn = {RECT{30, 30, 40, 35}, RECT{60, 70, 62, 72}};
    CRoi polygon = Shape(3, {0, 0, 0, 0});
    const POINT triangle[] = {{40, 40}, {70, 40}, {40, 70}};
    polygon.SetPoints(triangle, 3);
    const QRgb redXor = qRgb(kRed ^ 255, 20, 30);
    struct Case {
        const CRoi* roi;
        int mode;
        POINT pixel;
        QRgb expected;
    };
    // (71, 41) is inside the handle on vertex (70, 40). (50, 50) is within the triangle, which
    // stays unpainted because only its outline is drawn.
    const Case cases[] = {
        {&region, 0, {30, 30}, redXor},      {&region, 0, {39, 34}, redXor},
        {&region, 0, {61, 71}, redXor},      {&region, 0, {40, 34}, background},
        {&polygon, 2, {55, 40}, cyanXor},    {&polygon, 2, {71, 41}, cyanXor},
        {&polygon, 2, {50, 50}, background},
    };
    for (const Case& c : cases) {
        // Drawing inverts what is there, so marks left by the previous case would change this
        // one's colours.
        canvas.fill(background);
        Draw(*c.roi, c.mode, 1);
        EXPECT_EQ(At(c.pixel.x, c.pixel.y), c.expected) << c.pixel.x << "," << c.pixel.y;
    }
}

}  // namespace
