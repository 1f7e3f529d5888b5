#pragma once
// Colours as the windows exchange them: 0x00BBGGRR, red in the low byte.
#include <cstdint>

using COLORREF = uint32_t;

constexpr COLORREF MakeColorRef(uint8_t red, uint8_t green, uint8_t blue) {
    return red | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr uint8_t RedOf(COLORREF c) { return c & 0xFF; }
constexpr uint8_t GreenOf(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr uint8_t BlueOf(COLORREF c) { return (c >> 16) & 0xFF; }

// A readable text colour over a background: with mode set a light or dark grey by the
// background's brightness; otherwise the complement, or white over a mid grey whose complement
// would be as grey.
COLORREF ContrastTextColor(COLORREF background, int mode);
