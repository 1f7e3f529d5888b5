// The curve window's painting, over the frame CurvePlot::Layout computes.
#include <QImage>
#include <QPainter>
#include <array>
#include <QPalette>
#include <cmath>

#include "display/CCurveWin.h"
#include "display/gdi_text.h"
#include "platform/c_locale.h"

namespace {

// A COLORREF keeps red in its low byte, so these read backwards from web colours: kEdge is a dark
// red, kPointMark red and kMarkerText blue.
constexpr COLORREF kGrey = 0x808080;
constexpr COLORREF kHot = 0x00FF00;
constexpr COLORREF kEdge = 0x000080;
constexpr COLORREF kPointMark = 0x0000FF;
constexpr COLORREF kPositionMark = 0xFF00FF;
constexpr COLORREF kMarkerText = 0xFF0000;

QPen PenOf(COLORREF c, Qt::PenStyle style = Qt::SolidLine) {
    return QPen(ColorFromRef(c), 1, style);
}

// Decimal counts other than 1, 2 and 3 fall to the whole-number form, which rounds halves away
// from zero: 2.5 gives "3" and -2.5 gives "-3".
std::string YLabel(double value, int decimals) {
    switch (decimals) {
    case 3:
        return FormatC("%.3f", value);
    case 2:
        return FormatC("%.2f", value);
    case 1:
        return FormatC("%.1f", value);
    default:
        return FormatC("%d", static_cast<int>(std::lround(value)));
    }
}

// The pixels around a point that its mark sets (a 2 x 2 square, or the small circle of the
// dashed curves), found once by drawing the mark into a small picture.
const std::vector<QPoint>& MarkPixels(bool circle) {
    // The lambda runs on the first call and its result is kept for the life of the program, so
    // later calls just index the two lists.
    static const std::array<std::vector<QPoint>, 2> pixels = [] {
        std::vector<QPoint> found[2];
        for (int shape = 0; shape < 2; ++shape) {
            // The stamp's shapes start at (3, 3) as the fallback shapes in DrawPointMarks start at
            // (p.x - 1, p.y - 1), so the point itself is stamp pixel (4, 4). The square sets
            // pixels 3 and 4 on both axes, which become the offsets -1 and 0. The two sets of
            // shapes must change together, or direct and painted marks will differ.
            QImage stamp(8, 8, QImage::Format_ARGB32_Premultiplied);
            stamp.fill(Qt::transparent);
            QPainter p(&stamp);
            p.setPen(QPen(Qt::black, 1));
            if (shape)
                p.drawEllipse(QRect(3, 3, 2, 2));
            else
                p.drawRect(QRect(3, 3, 1, 1));
            // The painter has to finish with the stamp before its pixels are read.
            p.end();
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (qAlpha(stamp.pixel(x, y))) found[shape].emplace_back(x - 4, y - 4);
        }
        return std::array<std::vector<QPoint>, 2>{found[0], found[1]};
    }();
    return pixels[circle ? 1 : 0];
}

// Each point's mark in the current pen. A mark is a few pixels, so a shape per point costs many
// times its pixels: into a plain 32-bit picture (no transform, clip, smoothing or scaling) the
// marks' pixels are written straight into the rows; elsewhere they are the shapes themselves.
void DrawPointMarks(QPainter& dc, const std::vector<QPoint>& points, bool circle) {
    QImage* picture = dc.device() && dc.device()->devType() == QInternal::Image
                          ? static_cast<QImage*>(dc.device())
                          : nullptr;
    // Writing a pixel directly replaces it, which equals painting just under these conditions: no
    // mapping or clip to apply, no soft edges, and an opaque colour in source-over mode. With
    // alpha 255 the premultiplied and plain values are the same, so one QRgb suits the three
    // formats.
    const bool plain =
        picture && dc.transform().isIdentity() && !dc.hasClipping() &&
        !dc.testRenderHint(QPainter::Antialiasing) && picture->devicePixelRatio() == 1 &&
        dc.compositionMode() == QPainter::CompositionMode_SourceOver &&
        dc.pen().color().alpha() == 255 &&
        (picture->format() == QImage::Format_ARGB32_Premultiplied ||
         picture->format() == QImage::Format_RGB32 || picture->format() == QImage::Format_ARGB32);
    if (!plain) {
        for (const QPoint& p : points) {
            if (circle)
                dc.drawEllipse(QRect(p.x() - 1, p.y() - 1, 2, 2));
            else
                dc.drawRect(QRect(p.x() - 1, p.y() - 1, 1, 1));
        }
        return;
    }
    const QRgb colour = dc.pen().color().rgba();
    const int width = picture->width(), height = picture->height();
    // bytesPerLine counts bytes; divided by 4 it is the row step in 32-bit pixels that the index
    // below needs.
    const qsizetype stride = picture->bytesPerLine() / 4;
    QRgb* bits = reinterpret_cast<QRgb*>(picture->bits());
    const std::vector<QPoint>& offsets = MarkPixels(circle);
    for (const QPoint& p : points)
        for (const QPoint& o : offsets) {
            const int x = p.x() + o.x(), y = p.y() + o.y();
            // A mark near or beyond the border has pixels outside the picture. They are dropped
            // one by one here, because the painter's own bounds do not apply to direct writes.
            if (x >= 0 && y >= 0 && x < width && y < height) bits[y * stride + x] = colour;
        }
}

}  // namespace

// Layout comes first, since the frame it returns supplies the plot rectangle, ticks and scales for
// the rest. Later steps paint over earlier ones: box, axes, legend, curves with their sections and
// marks, position marks, selection edges, then markers and labels.
void CCurveWin::Draw(QPainter& dc) {
    const CurvePlotFrame& f = Layout(width(), height());
    const RECT& r = f.plot;
    dc.fillRect(rect(), palette().color(QPalette::Base));
    const QFont axisFont = PointFont(strFontName.c_str(), nFontSize / 10);
    // With nothing to plot, the message replaces the whole picture; the box, axes and markers are
    // left out as well.
    if (f.empty) {
        dc.setPen(ColorFromRef(kGrey));
        dc.setFont(PointFont("Arial", 8));
        dc.drawText(RectOf(r), Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(strNoCurve));
        return;
    }
    dc.setPen(PenOf(kGrey));
    dc.setBrush(Qt::white);
    // The right and bottom of the rectangle are exclusive, and a one-pixel outline covers one
    // pixel more than the size given. With left 10 and right 110 the width passed is 99 and the
    // outline spans columns 10 to 109.
    dc.drawRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
    dc.setBrush(Qt::NoBrush);

    dc.setFont(axisFont);
    if (bXAxis) {
        const int32_t axisY = bXAxisBottom ? r.bottom - 1 : r.top;
        const int32_t direction = bXTicksUp ? -1 : 1;
        for (const AxisTick& t : f.xTicks) {
            dc.setPen(PenOf(kGrey));
            dc.drawLine(t.pos, axisY, t.pos, axisY + direction * t.length);
            if (!t.major) continue;
            dc.setPen(Qt::black);
            // The label box hangs down from the axis line on either axis side, and reaches 20
            // pixels left and 22 right of the tick.
            DrawTextLine(dc, RECT{t.pos - 20, axisY, t.pos + 22, axisY + nLabelHeight},
                         FormatC("%.1f", t.value), Qt::AlignHCenter);
        }
    }
    // In log mode the word "log" takes the place of the y ticks and their labels, whatever bYAxis
    // says.
    if (bLogY) {
        dc.setPen(Qt::black);
        DrawTextLine(dc, RECT{r.left, r.top + 1, r.left + 19, r.top + 19}, "log", Qt::AlignHCenter);
    } else if (bYAxis) {
        const int32_t axisX = bYAxisLeft ? r.left : r.right - 1;
        const int32_t direction = bYTicksRight ? 1 : -1;
        for (const AxisTick& t : f.yTicks) {
            dc.setPen(PenOf(kGrey));
            dc.drawLine(axisX, t.pos, axisX + direction * t.length, t.pos);
            if (!t.major) continue;
            dc.setPen(Qt::black);
            // The label is centred on its tick in height and sits in the strip left of the plot,
            // even when the ticks are on the right edge.
            const int32_t top = t.pos - nLabelHeight / 2;
            DrawTextLine(dc, RECT{0, top, r.left - 1, top + nLabelHeight},
                         YLabel(t.value, f.yDecimals), Qt::AlignHCenter);
        }
    }

    if (bLegend) {
        dc.setFont(PointFont("Arial", 6));
        dc.setPen(Qt::black);
        DrawTextLine(dc, RECT{r.left + 2, r.top + 2, std::max(r.right, r.left + 82), r.top + 16},
                     strTitle, Qt::AlignLeft);
        int32_t line = r.top + 2;
        // The legend covers the first eight curves at most. A curve without points or without a
        // name is skipped before the line position moves, so it leaves no gap.
        for (size_t k = 0; k < curveSet.curves.size() && k < 8; ++k) {
            if (curveSet.curves[k].n < 1 || strCurveName[k].empty()) continue;
            dc.setPen(ColorFromRef(curveSet.PenColor(k)));
            DrawTextLine(dc, RECT{std::max(r.right - 82, 0), line, r.right - 2, line + 14},
                         strCurveName[k], Qt::AlignLeft);
            line += 14;
        }
    }

    // Marks scale with the plot: a height of 250 gives 7.5, cut to 7 pixels each way from the
    // centre.
    const int32_t markHalf = static_cast<int32_t>(0.03 * (r.bottom - r.top));
    std::vector<QPoint> points;
    for (size_t k = 0; k < curveSet.curves.size(); ++k) {
        const CCurve& c = curveSet.curves[k];
        if (c.n < 1 || !c.x || !c.y) continue;
        int32_t first = 0, last = c.n - 1;
        // In segment mode just the points within the shown x range are drawn. If GetIndexRange
        // reports failure, the full range set above stays in force.
        if (bSegmentMode && nSegments > 1) {
            int32_t a = 0, b = 0;
            if (c.GetIndexRange(&a, &b, f.xMin, f.xMax) == 0) {
                first = a;
                last = b;
            }
        }
        const COLORREF colour = curveSet.PenColor(k);
        // Odd indexes, so the second, fourth and later even-numbered curves, get dashed lines and
        // round marks.
        const bool dashed = k % 2 == 1;
        // Both ends are inclusive, hence the + 1; point i of the curve lands at i - first.
        points.resize(static_cast<size_t>(last - first + 1));
        for (int32_t i = first; i <= last; ++i)
            points[static_cast<size_t>(i - first)] = QPoint(MapX(c.x[i]), MapY(c.y[i]));
        dc.setPen(PenOf(colour, dashed ? Qt::DashLine : Qt::SolidLine));
        dc.drawPolyline(points.data(), static_cast<int>(points.size()));
        // The marks go back to a solid pen, as a dash pattern could break up shapes of a few
        // pixels.
        dc.setPen(PenOf(colour));
        DrawPointMarks(dc, points, dashed);
        for (const HighLightSection& s : c.sections) {
            // A section is cut to the points drawn for this curve; one that lies wholly outside
            // them is skipped.
            const int32_t a = std::max(s.iFirst, first), b = std::min(s.iLast, last);
            if (a > b) continue;
            // Heights count up from the plot's bottom, rounded to the nearest pixel. With bottom
            // 200, yMin 0 and yScale 2, a value of 10.3 gives 20.6, rounded to 21, so row 179.
            auto sectionY = [&](float y) {
                return r.bottom - static_cast<int32_t>((y - f.yMin) * f.yScale + 0.5f);
            };
            // A negative colour index is taken as 0 before the unsigned conversion, which would
            // otherwise turn it into a huge index.
            dc.setPen(PenOf(curveSet.PenColor(static_cast<size_t>(std::max(s.iColor, 0)))));
            QPoint at(MapX(c.x[a]), r.bottom);
            QPoint p(MapX(c.x[a]), sectionY(c.y[a]));
            dc.drawLine(at, p);
            // Each pass adds the top, right side and base of one strip; its left side is the
            // previous strip's right side or the first line above. A section of one point is
            // therefore a single vertical line.
            for (int32_t l = a + 1; l <= b; ++l) {
                const QPoint next(MapX(c.x[l]), sectionY(c.y[l]));
                dc.drawLine(p, next);
                dc.drawLine(next, QPoint(next.x(), r.bottom));
                dc.drawLine(QPoint(next.x(), r.bottom), QPoint(p.x(), r.bottom));
                p = next;
            }
        }
        if (c.bMark) {
            const float pos = c.fMarkPos;
            auto at = [&](const float* v) {
                if (pos <= 0) return v[0];
                const int32_t i = static_cast<int32_t>(pos + 0.5f);
                if (i < c.n - 1) return v[i] + (v[i + 1] - v[i]) * (pos - static_cast<float>(i));
                return v[c.n - 1];
            };
            const float mx = at(c.x.get()), my = at(c.y.get());
            // A mark outside the shown x range is left out instead of being pinned to the border.
            if (mx >= f.xMin && mx <= f.xMax) {
                const int32_t x = MapX(mx);
                const int32_t y = static_cast<int32_t>(static_cast<float>(r.bottom) -
                                                       (my - f.yMin) * f.yScale + 0.5f);
                dc.setPen(PenOf(kPointMark));
                dc.drawLine(x, y + markHalf, x, y - markHalf);
            }
        }
    }

    // Style 1 draws full-height lines, 2 short ones at the top, 3 at the bottom and 4 at both
    // ends; other values draw nothing.
    if (bPositionMarks && positionMarks.n > 0 && positionMarks.y && iPositionMarkStyle >= 1 &&
        iPositionMarkStyle <= 4) {
        dc.setPen(PenOf(kPositionMark, Qt::DashLine));
        for (int32_t i = 0; i < positionMarks.n; ++i) {
            // The marks' places along the x axis are held in the y array, and the offset is added
            // before the range test.
            const float p = positionMarks.y[i] + fPositionMarkOffset;
            if (p < f.xMin || p > f.xMax) continue;
            const int32_t x = MapX(p);
            if (iPositionMarkStyle == 1) dc.drawLine(x, r.bottom, x, r.top);
            if (iPositionMarkStyle == 2 || iPositionMarkStyle == 4)
                dc.drawLine(x, r.top, x, r.top + 2 * markHalf);
            if (iPositionMarkStyle == 3 || iPositionMarkStyle == 4)
                dc.drawLine(x, r.bottom, x, r.bottom - 2 * markHalf);
        }
    }

    // The edges are positions from 0 to 100. The lower may be drawn at 0 to 99 and the upper at 1
    // to 100, and an empty or crossed selection shows neither.
    if (bSelection && iSelLower < iSelUpper) {
        if (iSelLower >= 0 && iSelLower <= 99) {
            dc.setPen(PenOf(bLowerHot ? kHot : kEdge));
            dc.drawLine(EdgeX(iSelLower), r.bottom - 1, EdgeX(iSelLower), r.top);
        }
        if (iSelUpper >= 1 && iSelUpper <= 100) {
            dc.setPen(PenOf(bUpperHot ? kHot : kEdge));
            dc.drawLine(EdgeX(iSelUpper), r.bottom - 1, EdgeX(iSelUpper), r.top);
        }
    }

    if (bMarkers && nMarkers > 0) {
        dc.setFont(axisFont);
        for (int32_t j = 0; j < nMarkers; ++j) {
            const int32_t y = MarkerLineY(fMarker[j]);
            // Marker 0 gets no line of its own: it is the floor of the first label's band.
            if (j >= 1) {
                dc.setPen(PenOf(bMarkersEditable && j == iHotMarker ? kHot : kGrey, Qt::DotLine));
                dc.drawLine(r.left, y, r.right - 1, y);
            }
            if (!bMarkerLabels || strMarkerLabel[j].empty()) continue;
            // Label j belongs to the band between marker j and the next one up. With three
            // markers, label 0 sits between markers 0 and 1, and label 2 reaches from marker 2 to
            // the top of the plot.
            const int32_t top =
                j + 1 < nMarkers
                    ? static_cast<int32_t>(std::lround(static_cast<float>(r.bottom - 1) -
                                                       (fMarker[j + 1] - f.yMin) * f.yScale))
                    : r.top;
            // One line at the top of the band, right-aligned, clipped to the band.
            const QRect band = RectOf(RECT{r.left, top, r.right, y});
            // Save and restore confine the clip to this band; left in place, it would cut off the
            // next marker's line and label.
            dc.save();
            dc.setClipRect(band, Qt::IntersectClip);
            dc.setPen(ColorFromRef(kMarkerText));
            dc.drawText(band, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                        QString::fromStdString(strMarkerLabel[j]));
            dc.restore();
        }
    }
}
