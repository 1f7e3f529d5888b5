/*
 * Paints a region of interest by inverting what lies below it. Draw takes the painted area from
 * DrawnBounds, clips it to the device, has PaintShape draw into a transparent mask of that size
 * and combines the mask with the target by XOR. PaintShape and DrawnBounds map image to painter
 * coordinates in the same way, so whatever is added to the painting must also be added to the
 * bounds, or the mask cuts it off.
 */
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "display/engine/CRoi.h"

namespace {

const QColor kFillRed(255, 0, 0);
const QColor kOutlineCyan(0, 255, 255);
const QColor kHandleGrey(128, 128, 128);
constexpr int kHandleHalf = 3;
constexpr int kMargin = kHandleHalf + 2;  // handles and the centre marker reach past the rectangle

QPen CosmeticPen(const QColor& color) {
    QPen pen(color, 1);
    pen.setCosmetic(true);
    return pen;
}

// A rectangle as the window system draws one: the outline covers left .. right - 1.
QRect OutlineRect(int left, int top, int right, int bottom) {
    // For 0 to 10 the width passed is 9, and a one-pixel pen then covers the ten pixels 0 to 9.
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

void DrawHandle(QPainter& p, int x, int y) {
    p.save();
    p.setPen(CosmeticPen(kHandleGrey));
    p.setBrush(kOutlineCyan);
    // A handle at x = 50 covers pixels 47 to 52.
    p.drawRect(OutlineRect(x - kHandleHalf, y - kHandleHalf, x + kHandleHalf, y + kHandleHalf));
    p.restore();
}

void DrawCentreMarker(QPainter& p, const RECT& r) {
    // Between 10 and 20 the centre is 10 + 11 / 2 = 15, and the marker covers 13 to 15. It is
    // painted with the pen and brush the caller has set.
    const int cx = r.left + (r.right - r.left + 1) / 2, cy = r.top + (r.bottom - r.top + 1) / 2;
    p.drawRect(OutlineRect(cx - 2, cy - 2, cx + 1, cy + 1));
}

void DrawCornerHandles(QPainter& p, const RECT& r) {
    DrawHandle(p, r.left, r.top);
    DrawHandle(p, r.left, r.bottom);
    DrawHandle(p, r.right, r.top);
    DrawHandle(p, r.right, r.bottom);
}

void DrawEdgeHandles(QPainter& p, const RECT& r) {
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    DrawHandle(p, r.left, midY);
    DrawHandle(p, r.right, midY);
    DrawHandle(p, midX, r.top);
    DrawHandle(p, midX, r.bottom);
}

QPolygon ToPolygon(const std::vector<POINT>& points) {
    QPolygon polygon(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        polygon.setPoint(static_cast<int>(i), points[i].x, points[i].y);
    return polygon;
}

// Everything the ROI paints, drawn once into a mask so that the inversion below touches each
// pixel exactly once, however the outline, fill and handles overlap.
void PaintShape(const CRoi& roi, QPainter& p, const RECT& offset, ScreenScale s, int mode,
                bool handles) {
    const RECT screen = roi.ScreenRect(offset, s);
    p.setPen(CosmeticPen(mode == 0 ? kFillRed : kOutlineCyan));
    p.setBrush(roi.bHollow ? QBrush(Qt::NoBrush) : QBrush(kFillRed));
    const RECT& b = roi.rcBound;
    // Maps image to painter coordinates: with scale 2 and offset 10, image x 5 lands on 20.
    const QTransform world(s.x, 0, 0, s.y, offset.left, offset.top);
    switch (roi.nShape) {
    case 1:
    case 5:
    case 2:
    case 6: {
        const bool ellipse = roi.nShape == 2 || roi.nShape == 6;
        if (handles) DrawCentreMarker(p, screen);
        // Mode 0 fills the area in image coordinates and stops there, so of the handles only the
        // centre marker appears. Other modes outline the screen rectangle instead.
        if (mode == 0) {
            QPainterPath region;
            if (ellipse)
                region.addEllipse(
                    QRectF(b.left, b.top, b.right + 1 - b.left, b.bottom + 1 - b.top));
            else
                region.addRect(QRectF(b.left, b.top, b.right - b.left, b.bottom - b.top));
            p.fillPath(world.map(region), p.brush());
            break;
        }
        const QRect outline = OutlineRect(screen.left, screen.top, screen.right, screen.bottom);
        if (ellipse)
            p.drawEllipse(outline);
        else
            p.drawRect(outline);
        if (handles) {
            DrawCornerHandles(p, screen);
            // Shapes 5 and 6 are painted like 1 and 2 but have no handles on their edges.
            if (roi.nShape == 1 || roi.nShape == 2) DrawEdgeHandles(p, screen);
        }
        break;
    }
    case 3: {
        if (roi.pPoints.empty()) break;
        if (handles && mode == 1) DrawCentreMarker(p, screen);
        if (mode == 0) {
            QPainterPath region;
            // With the winding rule, parts that the outline runs round twice in the same direction
            // stay filled; the odd-even rule would leave holes there.
            region.setFillRule(Qt::WindingFill);
            region.addPolygon(ToPolygon(roi.pPoints));
            region.closeSubpath();
            p.fillPath(world.map(region), p.brush());
            break;
        }
        const std::vector<POINT> mapped = roi.ScreenPoints(screen, s, {offset.left, offset.top});
        p.drawPolygon(ToPolygon(mapped), Qt::WindingFill);
        if (!handles) break;
        // Mode 1 puts handles on the corners of the bounding rectangle, the other outline modes on
        // each point of the polygon.
        if (mode == 1)
            DrawCornerHandles(p, screen);
        else
            for (const POINT& q : mapped) DrawHandle(p, q.x, q.y);
        break;
    }
    case 4:
        // The free region is filled rectangle by rectangle with no outline or handles, whatever
        // the mode.
        for (const RECT& r : roi.rgn)
            p.fillRect(world.mapRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top)),
                       p.brush());
        break;
    default:
        break;
    }
}

// Where the ROI paints, in the painter's coordinates: the outline, handles and marker about the
// screen rectangle, the polygon's points as outlined and as filled, the filled shape (an ellipse
// reaches one image pixel past the rectangle) and the free region. Points and regions need not
// lie inside the bounding rectangle, which nothing keeps up to date with them.
QRectF DrawnBounds(const CRoi& roi, const RECT& offset, ScreenScale s) {
    const QTransform world(s.x, 0, 0, s.y, offset.left, offset.top);
    QRectF bounds;
    if (roi.nShape == 4) {
        for (const RECT& r : roi.rgn)
            bounds |= world.mapRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
    } else {
        const RECT screen = roi.ScreenRect(offset, s);
        const RECT& b = roi.rcBound;
        bounds = QRectF(QPointF(screen.left, screen.top), QPointF(screen.right, screen.bottom)) |
                 world.mapRect(QRectF(b.left, b.top, b.right + 1 - b.left, b.bottom + 1 - b.top));
        if (roi.nShape == 3 && !roi.pPoints.empty()) {
            bounds |= world.map(ToPolygon(roi.pPoints)).boundingRect();
            bounds |=
                ToPolygon(roi.ScreenPoints(screen, s, {offset.left, offset.top})).boundingRect();
        }
    }
    // The margin is added after scaling because handles and marker have a fixed size at any zoom.
    return bounds.adjusted(-kMargin, -kMargin, kMargin + 1, kMargin + 1);
}

}  // namespace

// Draws the ROI by XOR, so drawing it again with the same arguments over unchanged pixels takes it
// away. A null mode counts as mode 0.
void CRoi::Draw(QPainter& dc, const RECT& offset, ScreenScale scale, const int* mode,
                int withHandles) const {
    if (nShape == 0 || !dc.device()) return;
    const int drawMode = mode ? *mode : 0;
    // Only what the shape covers is masked, in device pixels.
    const QRect area = (dc.worldTransform().mapRect(DrawnBounds(*this, offset, scale)) &
                        QRectF(0, 0, dc.device()->width(), dc.device()->height()))
                           .toAlignedRect();
    // Nothing of the ROI is on the device, and an image of no size could not be painted on.
    if (area.isEmpty()) return;
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Transparent ones are zero, and XOR with zero leaves the
    // target's colour as it was.
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    // The shift comes after the target's own transform: if the area starts at device x 40, device
    // x 45 becomes mask x 5.
    painter.setTransform(dc.worldTransform() *
                         QTransform::fromTranslate(-area.left(), -area.top()));
    PaintShape(*this, painter, offset, scale, drawMode, withHandles != 0);
    painter.end();
    dc.save();
    // The area is already in device pixels, so the target's transform must not be applied a second
    // time.
    dc.resetTransform();
    dc.setRenderHint(QPainter::Antialiasing, false);
    // Red over white gives cyan: 255,255,255 XOR 255,0,0 is 0,255,255.
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc.drawImage(area.topLeft(), mask);
    dc.restore();
}

// Passes the point as an offset rectangle of no size, with both corners on it.
void CRoi::DrawAt(QPainter& dc, POINT point, ScreenScale scale, const int* mode,
                  int withHandles) const {
    Draw(dc, RECT{point.x, point.y, point.x, point.y}, scale, mode, withHandles);
}
