#pragma once
// LOGFONT records (the annotation's text font) as Qt fonts and back: the face, the height in
// pixels (-lfHeight, 13 without a font or a height), weight, italic, underline and strike-out.
#include <QFont>

#include "platform/win_types.h"

// A face the system does not have gives the default sans face.
QFont FontFromLogFont(const LOGFONT* font);
// The font as a LOGFONT of the pixel height (negative: a character height) and its face.
LOGFONT LogFontFromFont(const QFont& font);
