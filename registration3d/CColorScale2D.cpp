#include "registration3d/CColorScale2D.h"

#include <QPainter>
#include <algorithm>

#include "display/CMyMemDC.h"
#include "display/gdi_text.h"

CColorScale2D::CColorScale2D(QWidget* parent) : QWidget(parent) {}

void CColorScale2D::SetMode(int mode, float balance, float scale, bool rebuild, bool redraw) {
    if (!SetKeyMode(mode, balance, scale, rebuild)) return;
    if (redraw) repaint();
}

void CColorScale2D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CMyMemDC mem(&painter);
    QPainter& dc = *mem.GetDC();
    dc.fillRect(rect(), palette().color(QPalette::Button));

    const bool vertical = !caption[2].empty() || !caption[3].empty();
    const bool horizontal = !caption[0].empty() || !caption[1].empty();
    const int left = vertical ? 38 : 4, right = 4, bottom = horizontal ? 28 : 8;
    const int spaceX = width() - left - right, spaceY = height() - bottom;
    const int side = std::max(0, std::min(spaceX, spaceY));
    const int x0 = left + (spaceX - side) / 2, y0 = (spaceY - side) / 2;
    keyBitmap.Draw(dc, POINT{x0, y0}, SIZE{side, side}, POINT{0, 0}, SIZE{0, 0});

    dc.setFont(PointFont("Arial", 8));
    dc.setPen(palette().color(QPalette::ButtonText));
    const int line = dc.fontMetrics().height();
    const auto rightAligned = Qt::AlignRight | Qt::AlignVCenter;
    const auto leftAligned = Qt::AlignLeft | Qt::AlignVCenter;
    if (vertical) {
        const int textRight = x0 - 2;
        DrawTextLine(dc, RECT{0, y0 + side / 2 - line / 2, textRight, y0 + side / 2 + line / 2 + 1},
                     "Tar", rightAligned);
        DrawTextLine(dc, RECT{0, y0, textRight, y0 + line}, caption[3], rightAligned);
        if (!caption[5].empty())
            DrawTextLine(dc, RECT{0, y0 + line, textRight, y0 + 2 * line}, caption[5],
                         rightAligned);
        DrawTextLine(dc, RECT{0, y0 + side - line, textRight, y0 + side}, caption[2],
                     rightAligned);
    }
    if (horizontal) {
        const int top = y0 + side + 4;
        const int boxWidth = caption[4].empty() ? 60 : 90;
        DrawTextLine(dc, RECT{x0 + side - boxWidth, top, x0 + side, top + line},
                     caption[1] + caption[4], rightAligned);
        DrawTextLine(dc, RECT{x0, top, x0 + 30, top + line}, caption[0], leftAligned);
        DrawTextLine(dc, RECT{x0 + side / 2, top, x0 + side / 2 + 30, top + line}, "Ref",
                     leftAligned);
    }
}
