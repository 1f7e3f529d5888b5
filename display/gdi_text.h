#pragma once
// Fonts, colours and rectangles of the Windows drawing calls the windows were designed with, in
// Qt's terms: a font of N points is N x 96 / 72 pixels high (the design's 96 dots an inch), a
// LOGFONT height is in pixels, and a RECT's right and bottom edges lie outside it.
#include <QColor>
#include <QFont>
#include <QRect>
#include <string>

#include "display/engine/color_ref.h"
#include "platform/qt/log_font.h"
#include "platform/win_types.h"

class QPainter;

// A font of `points` at the design's resolution.
QFont PointFont(const char* face, int points);

inline QColor ColorFromRef(COLORREF c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline QRect RectOf(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Draws one line of text in the rectangle with Qt alignment flags (left, right or centred;
// vertically centred), clipped to it as DrawText does.
void DrawTextLine(QPainter& dc, const RECT& rect, const std::string& text, int alignment);
