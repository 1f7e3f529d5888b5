#include "display/gdi_text.h"

#include <QFontDatabase>
#include <QPainter>

QFont PointFont(const char* face, int points) {
    QFont font(QString::fromLatin1(face));
    font.setPixelSize((points * 96 + 36) / 72);
    return font;
}

QFont FontFromLogFont(const LOGFONT* lf) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!lf) {
        font.setPixelSize(13);
        return font;
    }
    const QString face = QString::fromLatin1(lf->lfFaceName, static_cast<int>(strnlen(lf->lfFaceName, 32)));
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) font.setFamily(face);
    font.setPixelSize(lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight > 0 ? lf->lfHeight : 13);
    if (lf->lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(lf->lfWeight, 100, 900)));
    font.setItalic(lf->lfItalic != 0);
    font.setUnderline(lf->lfUnderline != 0);
    font.setStrikeOut(lf->lfStrikeOut != 0);
    return font;
}

void DrawTextLine(QPainter& dc, const RECT& rect, const std::string& text, int alignment) {
    dc.save();
    dc.setClipRect(RectOf(rect), Qt::IntersectClip);
    dc.drawText(RectOf(rect), alignment | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(text));
    dc.restore();
}
