/*
 * Converts between LOGFONT records and Qt fonts, working in pixels both ways.
 */
#include "platform/qt/log_font.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstring>

QFont FontFromLogFont(const LOGFONT* lf) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!lf) {
        font.setPixelSize(13);
        return font;
    }
    // The length is capped at 32 because a full face name may have no terminator.
    const QString face =
        QString::fromLatin1(lf->lfFaceName, static_cast<int>(strnlen(lf->lfFaceName, 32)));
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) font.setFamily(face);
    // Both signs give the same size here: -16 and 16 each become 16 pixels, and 0 becomes 13.
    font.setPixelSize(lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight > 0 ? lf->lfHeight : 13);
    // A weight of 0 keeps the system font's own weight.
    if (lf->lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(lf->lfWeight, 100, 900)));
    font.setItalic(lf->lfItalic != 0);
    font.setUnderline(lf->lfUnderline != 0);
    font.setStrikeOut(lf->lfStrikeOut != 0);
    return font;
}

LOGFONT LogFontFromFont(const QFont& font) {
    LOGFONT lf{};
    // A font chosen in points has no pixel size: the design's 96 dots an inch.
    const int pixels =
        font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
    // A 12 point font gives 12 * 96 / 72 = 16 pixels, stored as -16.
    lf.lfHeight = -pixels;
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    const QByteArray face = font.family().toLatin1();
    // At most 31 bytes are copied, so the zeroed record keeps a terminator.
    std::memcpy(lf.lfFaceName, face.constData(),
                std::min<size_t>(static_cast<size_t>(face.size()), 31));
    return lf;
}
