/*
 * Paints either a solid swatch or sample text from the public fields at each repaint. The setters
 * store a colour and call update(), so code that writes bSwatch or lfFont directly must call
 * update() itself. SetColor also recomputes the background, so a chosen one has to be set after
 * it.
 */
#include "shell/CColorStatic.h"

#include <QMouseEvent>
#include <QPainter>

#include "display/gdi_text.h"

CColorStatic::CColorStatic(QWidget* parent) : QWidget(parent) {}

void CColorStatic::SetColor(COLORREF color) {
    crColor = color;
    crBackground = ContrastTextColor(color, 1);
    update();
}

void CColorStatic::SetBackground(COLORREF color) {
    crBackground = color;
    update();
}

void CColorStatic::UpdateBackground() {
    crBackground = ContrastTextColor(crColor, 1);
    update();
}

void CColorStatic::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    if (bSwatch) {
        dc.fillRect(rect(), ColorFromRef(crColor));
        return;
    }
    dc.fillRect(rect(), ColorFromRef(crBackground));
    dc.setPen(ColorFromRef(crColor));
    dc.setFont(FontFromLogFont(&lfFont));
    dc.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Font + Color"));
}

// The position is tested at release, so a press that slides off the sample before letting go emits
// nothing.
void CColorStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
