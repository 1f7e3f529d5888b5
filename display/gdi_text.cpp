/*
 * Makes fonts from point sizes and draws single clipped lines of text.
 */
#include "display/gdi_text.h"

#include <QPainter>

QFont PointFont(const char* face, int points) {
    QFont font(QString::fromLatin1(face));
    // Adding half the divisor rounds to the nearest pixel: 10 points give 996 / 72 = 13.
    font.setPixelSize((points * 96 + 36) / 72);
    return font;
}

void DrawTextLine(QPainter& dc, const RECT& rect, const std::string& text, int alignment) {
    dc.save();
    dc.setClipRect(RectOf(rect), Qt::IntersectClip);
    dc.drawText(RectOf(rect), alignment | Qt::AlignVCenter | Qt::TextSingleLine,
                QString::fromStdString(text));
    dc.restore();
}
