/*
 * Paints a line ROI from the segments that Layout computes for the device's size, the line in red
 * first and the band in green over it.
 */
#include <QPaintDevice>
#include <QPainter>

#include "display/engine/CROILine.h"

namespace {

void DrawSegment(QPainter& dc, const LineSegment& s, const QColor& color) {
    QPen pen(color, 1);
    // A cosmetic pen stays one pixel wide whatever scale the painter has.
    pen.setCosmetic(true);
    dc.setPen(pen);
    dc.drawLine(s.from.x, s.from.y, s.to.x, s.to.y);
}

}  // namespace

void CROILine::Draw(QPainter& dc, int bandWidth) const {
    if (!dc.device()) return;
    const RECT client{0, 0, dc.device()->width(), dc.device()->height()};
    const ROILineLayout layout = Layout(client, bandWidth);
    if (!layout.valid) return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    DrawSegment(dc, layout.line, QColor(255, 0, 0));
    for (const LineSegment& s : layout.band) DrawSegment(dc, s, QColor(0, 255, 0));
    dc.restore();
}
