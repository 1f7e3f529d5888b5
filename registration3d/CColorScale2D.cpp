/*
 * Paints the key of the fused display with its captions, using the colours and caption texts held
 * by the ColorKey2D base. A mode that SetKeyMode refuses ends SetMode without a repaint. The
 * layout is worked out anew at each paint, so it follows the control's size.
 */
#include "registration3d/CColorScale2D.h"

#include <QPainter>

#include "display/CMyMemDC.h"
#include "display/gdi_text.h"

CColorScale2D::CColorScale2D(QWidget* parent) : QWidget(parent) {}

void CColorScale2D::SetMode(int mode, float balance, float scale, bool rebuild, bool redraw) {
    if (!SetKeyMode(mode, balance, scale, rebuild)) return;
    if (redraw) repaint();
}

KeyCaptionLayout CColorScale2D::CaptionLayout() const { return PlaceKeyCaptions(caption, size()); }

void CColorScale2D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CMyMemDC mem(&painter);
    QPainter& dc = *mem.GetDC();
    dc.fillRect(rect(), palette().color(QPalette::Button));

    const KeyCaptionLayout layout = CaptionLayout();
    const QRect& square = layout.square;
    keyBitmap.Draw(dc, POINT{square.left(), square.top()}, SIZE{square.width(), square.height()},
                   POINT{0, 0}, SIZE{0, 0});
    dc.setFont(PointFont("Arial", layout.points));
    dc.setPen(palette().color(QPalette::ButtonText));
    for (const KeyCaption& c : layout.captions) {
        // QRect's right and bottom are the last pixels inside, RECT's lie one past them: a box 10
        // wide from 0 has right() 9 and needs 10.
        const QRect& b = c.box;
        DrawTextLine(dc, RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1},
                     c.text.toStdString(), c.alignment);
    }
}
