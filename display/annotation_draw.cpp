/*
 * Draws an image's annotations as a band along the top or bottom of a view, or as a pane of their
 * own. Both functions save the painter, choose from the settings which of colour bar, scale bar
 * and text appear, and lay the bars out before the text, since the bars decide how much room the
 * text gets. The painter's state is restored at the end.
 */
#include "display/annotation_draw.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/CColorScale.h"
#include "display/engine/annotation_text.h"
#include "display/engine/scale_bar.h"
#include "display/gdi_text.h"

namespace {

QColor Rgb(const uint8_t (&c)[3]) { return QColor(c[0], c[1], c[2]); }

std::string Text(const char* field, size_t size) {
    // A field filled to its last byte may have no terminator, so the length is limited to the
    // field's size.
    return std::string(field, strnlen(field, size));
}

// Text whose top-left corner is at (x, y), cut at `right`.
void TextOut(QPainter& dc, int x, int y, int right, const std::string& text) {
    if (text.empty() || right <= x) return;
    DrawTextLine(dc, RECT{x, y, right, y + dc.fontMetrics().height()}, text, Qt::AlignLeft);
}

// A line as a Windows pen draws it: the last point is left out.
void Line(QPainter& dc, int x0, int y0, int x1, int y1) {
    // For horizontal and vertical lines only. From y 10 to 20 it fills 10 to 19, and from 20 to 10
    // it fills 11 to 20; two equal points paint nothing.
    if (x0 == x1)
        dc.fillRect(x0, std::min(y0, y1 + 1), 1, std::abs(y1 - y0), dc.pen().color());
    else
        dc.fillRect(std::min(x0, x1 + 1), y0, std::abs(x1 - x0), 1, dc.pen().color());
}

bool ColorScaleShown(const CColorScale* scale) {
    return scale && scale->bEnabled && !scale->bKeepWindowForOriginal;
}

bool WantsScaleBar(const AnnotationSettings& s) {
    // The lower limit on the zoom also protects the later division of pixel size by zoom.
    return s.bScaleBar && s.fZoom > 1e-6f && s.fPixelSize > 1e-6f;
}

// The colour scale's bar stretched into a rectangle: the display window's columns for options
// 0 and 2, the whole bar for 1 and 3.
void DrawColorBar(QPainter& dc, const AnnotationSettings& s, int x, int y, int width, int height) {
    const CColorScale& scale = *s.pColorScale;
    POINT src{0, 0};
    SIZE srcSize{0, 0};
    if ((s.iColorBarOption & 1) == 0) {
        // A window from -5 to 80 takes columns 0 to 79. An empty window leaves the source size at
        // zero, the same as options 1 and 3.
        const int low = std::max(0, scale.iLower);
        if (scale.iUpper > low) {
            src.x = low;
            srcSize = {scale.iUpper - low, scale.szBar.cy};
        }
    }
    scale.dibBar.Draw(dc, POINT{x, y}, SIZE{width, height}, src, srcSize);
}

int TextHeight(const AnnotationSettings& s, bool atLeast13) {
    // The sign of lfHeight is dropped: -16 gives 16, and a missing font or a height of 0 gives 13.
    // With atLeast13, -10 also gives 13.
    const int h = s.pFont && s.pFont->lfHeight ? std::abs(s.pFont->lfHeight) : 13;
    return atLeast13 ? std::max(13, h) : h;
}

}  // namespace

void DrawInformationBand(QPainter& dc, const AnnotationSettings& s, const RECT& I, int viewType,
                         int b3DView) {
    const BandChoice band = ChooseBand(s, viewType, b3DView);
    if (!band.shown) return;
    dc.save();
    dc.setFont(FontFromLogFont(s.pFont));
    const int th = TextHeight(s, true);
    const QColor text = Rgb(s.rgbText);
    const bool scaleBar = WantsScaleBar(s);
    const bool colorBar = s.bColorBar && ColorScaleShown(s.pColorScale) &&
                          !(s.pRegDisplay && s.pRegDisplay->twoDColorScale);
    const bool two = ShowsTwoDatasets(s);
    const int L = AnnotationLineHeight(th);
    RECT B{I.left, 0, I.right, 0};
    if (band.top) {
        // Both cases make a band L + 5 high, 5 pixels from the edge. With L = 20, a top band in a
        // view from 0 runs from 5 to 30, and a bottom band in a view ending at 400 from 375 to
        // 395.
        B.top = I.top + 5;
        B.bottom = I.top + L + 10;
    } else {
        B.bottom = I.bottom - 5;
        B.top = I.bottom - L - 10;
    }
    if (!s.bTransparentText) {
        // The colour bar's labels go in a row on the band's inner side, so the background grows by
        // L + 5. The room is added even for options that show no labels.
        const int extra = colorBar ? L + 5 : 0;
        const RECT fill = band.top ? RECT{I.left, I.top, I.right, B.bottom + extra}
                                   : RECT{I.left, B.top - extra, I.right, I.bottom};
        dc.fillRect(RectOf(fill), Rgb(s.rgbBack));
    }
    dc.setPen(QPen(text, 1));
    int textStart = B.left + 5;
    if (colorBar) {
        const int x = B.left + 5, y = B.top + 1;
        DrawColorBar(dc, s, x, y, 100, L);
        // Each line leaves out its last point, which is where the next one starts, so the four
        // close the frame.
        Line(dc, x, y, x + 99, y);
        Line(dc, x + 99, y, x + 99, y + L);
        Line(dc, x + 99, y + L, x, y + L);
        Line(dc, x, y + L, x, y);
        if (s.iColorBarOption <= 1) {
            const int top = band.top ? y + L + 5 : y - L - 5;
            DrawTextLine(dc, RECT{x, top, x + 45, top + L}, Text(s.szBarLow, 16), Qt::AlignLeft);
            DrawTextLine(dc, RECT{x + 50, top, x + 100, top + L}, Text(s.szBarHigh, 16),
                         Qt::AlignRight);
        }
        // The bar starts at 5 and is 100 wide, which leaves a gap of 5 before the text.
        textStart = B.left + 110;
    }
    int textRight = B.right - 5;
    ScaleBarLength bar;
    const int target = th <= 21 ? 100 : 200;
    // With a target of 100 and a right edge at 800, the limits passed are 600 and 800.
    if (scaleBar &&
        FitScaleBar(s.fPixelSize / s.fZoom, target, B.right - 2 * target, B.right, &bar)) {
        const int k = bar.pixels, start = B.right - k - 5, yb = B.bottom - 5;
        Line(dc, start, yb, start + k, yb);
        Line(dc, start, yb, start, yb - 10);
        Line(dc, start + k, yb, start + k, yb - 10);
        if (k >= 120)
            for (int j = 1; j <= 3; ++j) {
                // Adding 0.5 rounds the quarter marks to the nearest pixel: for start 600 and k =
                // 130 they fall on 633, 665 and 698. The middle one is longer.
                const int x = static_cast<int>(start + j * k / 4.0 + 0.5);
                Line(dc, x, yb, x, yb - (j == 2 ? 4 : 2));
            }
        DrawTextLine(dc, RECT{start + 5, B.top + 5, start + k - 5, yb - 2}, ScaleBarLabel(bar),
                     Qt::AlignHCenter);
        // Text is cut where the scale bar starts.
        textRight = start;
    }
    if (!two) TextOut(dc, textStart, B.top + 5, textRight, BandText(s, band.level));
    dc.restore();
}

// Lays the pane out from both ends: the bars are placed from the bottom edge and set yMax, then
// the text lines run down from the top until they reach it.
void DrawAnnotationPane(QPainter& dc, const AnnotationSettings& s, const RECT& R) {
    dc.save();
    const int x0 = R.left + 5, width = R.right - R.left + 1;
    int y = R.top + 5, yMax = R.bottom - 5;
    const bool two = ShowsTwoDatasets(s);
    const bool twoDScale = two && s.pRegDisplay->twoDColorScale && s.pColorKey2D;
    // bViewAnnotation turns off the scale bar and the plain colour bar, but not the
    // two-dimensional key.
    const bool colorBar =
        s.bColorBar && (twoDScale || (ColorScaleShown(s.pColorScale) && !s.bViewAnnotation));
    const bool scaleBar = WantsScaleBar(s) && !s.bViewAnnotation;
    dc.setFont(FontFromLogFont(s.pFont));
    const int th = TextHeight(s, false);
    const int L = AnnotationLineHeight(th);
    const QColor text = Rgb(s.rgbText);
    dc.fillRect(RectOf(R), Rgb(s.rgbBack));
    dc.setPen(QPen(text, 1));
    if (colorBar || scaleBar) {
        const int T = th <= 21 ? 100 : 200, E = static_cast<int>(0.8 * width);
        // The bars go side by side if the colour bar can have 100 pixels. In a pane from 0 to 400
        // with T = 100, cw is 285 and is cut to 200. From 0 to 180 it is only 65, so the bars are
        // stacked: cw becomes 171 and the target 136.
        int cw = scaleBar ? R.right - std::min(T, E) - R.left - 15 : R.right - x0 - 4;
        // Q is the top of the 16-pixel colour bar, which ends 5 above the pane's bottom; stacking
        // lifts it by L + 5 to make room for the scale bar.
        int Q = R.bottom - 21, target;
        const bool wide = cw >= 100;
        if (wide) {
            cw = std::min(cw, 200);
            target = std::min(T, E);
        } else {
            cw = std::min(200, width - 10);
            Q -= L + 5;
            target = static_cast<int>(0.8 * cw);
        }
        yMax = Q - 5;
        ScaleBarLength bar;
        // In the 400-pixel pane, the larger of 5 + 200 + 6 = 211 and 389 - 150 = 239 is taken.
        int start = wide ? std::max(x0 + cw + 6, static_cast<int>((R.right - 11) - 1.5 * T)) : x0;
        if (scaleBar && FitScaleBar(s.fPixelSize / s.fZoom, target, start, R.right, &bar)) {
            const int k = bar.pixels, yb = R.bottom - 5;
            // Centres the bar in the space left: from 239, a bar of 100 moves by (400 - 239 - 100
            // - 5) / 2 = 28 to 267.
            start += (R.right - start - k - 5) / 2;
            Line(dc, start, yb, start, yb - 16);
            Line(dc, start, yb, start + k, yb);
            Line(dc, start + k, yb, start + k, yb - 16);
            if (k >= 120)
                for (int j = 1; j <= 3; ++j) {
                    const int x = static_cast<int>(start + j * k / 4.0 + 0.5);
                    Line(dc, x, yb, x, static_cast<int>(yb - (j == 2 ? 6.4 : 3.2)));
                }
            // Side by side, the label stands on top of the end ticks, which reach up to Q.
            // Stacked, it goes between the ticks.
            const RECT label = wide ? RECT{start + 5, Q - L, start + k - 5, Q}
                                    : RECT{start + 5, yb - L, start + k - 5, yb - 5};
            DrawTextLine(dc, label, ScaleBarLabel(bar), Qt::AlignHCenter);
        }
        if (colorBar && twoDScale) {
            // The key's side is a third of the pane's height less a label row, at most cw: a
            // height of 400 with L = 18 gives 133 - 18 = 115.
            const int J = std::min(std::abs((R.bottom - R.top) / 3) - L, cw);
            // A row stays free below the key for its labels, and a column on the left: with L = 18
            // and cw = 200, tx is 50 + 10 = 60.
            const int ty = R.bottom - J - L - 5 - (wide ? 0 : L), tx = std::min(4 * L, cw / 4) + 10;
            s.pColorKey2D->Draw(dc, POINT{tx, ty}, SIZE{J, J}, POINT{0, 0}, SIZE{0, 0});
            if (s.iColorBarOption <= 1) {
                DrawTextLine(dc, RECT{x0, ty, tx, ty + L}, Text(s.szBarLow2, 16), Qt::AlignRight);
                DrawTextLine(dc, RECT{x0, ty + J / 2, tx, ty + J / 2 + L}, "Tar", Qt::AlignRight);
                DrawTextLine(dc, RECT{x0, ty + J - L, tx, ty + J}, Text(s.szBarHigh2, 16),
                             Qt::AlignRight);
                const int below = ty + J, middle = tx + J / 2;
                DrawTextLine(dc, RECT{tx, below, middle - 8, below + L}, Text(s.szBarLow, 16),
                             Qt::AlignLeft);
                DrawTextLine(dc, RECT{middle - 8, below, middle + 8, below + L}, "Ref",
                             Qt::AlignHCenter);
                DrawTextLine(dc, RECT{middle + 8, below, tx + J, below + L}, Text(s.szBarHigh, 16),
                             Qt::AlignRight);
            }
        } else if (colorBar) {
            DrawColorBar(dc, s, x0, Q, cw, 16);
            QPen grey(QColor(128, 128, 128), 1);
            dc.setPen(grey);
            Line(dc, x0, Q, x0 + cw - 1, Q);
            Line(dc, x0 + cw - 1, Q, x0 + cw - 1, Q + 16);
            Line(dc, x0 + cw - 1, Q + 16, x0, Q + 16);
            Line(dc, x0, Q + 16, x0, Q);
            // Puts the text colour back after the grey frame, before the labels and text lines are
            // drawn.
            dc.setPen(QPen(text, 1));
            if (s.iColorBarOption <= 1) {
                DrawTextLine(dc, RECT{x0, Q - L, x0 + cw / 3 - 5, Q}, Text(s.szBarLow, 16),
                             Qt::AlignLeft);
                DrawTextLine(dc, RECT{x0 + cw / 3, Q - L, x0 + cw, Q}, Text(s.szBarHigh, 16),
                             Qt::AlignRight);
            }
        }
    }
    // The second column starts one pixel past the pane's middle, at 201 for a pane from 0 to 400,
    // and the first column is cut there.
    const int x2 = (R.right + x0 - 5) / 2 + 1;
    for (const PaneLine& line : PaneTextLines(s)) {
        // The first line that does not fit ends the text. A line empty in both columns takes up no
        // row.
        if (y + L >= yMax) break;
        if (line.first.empty() && line.second.empty()) continue;
        TextOut(dc, x0, y, two ? x2 : R.right, line.first);
        if (two) TextOut(dc, x2, y, R.right, line.second);
        y += L + 6;
    }
    dc.restore();
}
