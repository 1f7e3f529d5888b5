/*
 * Derives a text colour from the background's three channels alone, keeping no state.
 */
#include "display/engine/color_ref.h"

#include <cstdlib>

COLORREF ContrastTextColor(COLORREF c, int mode) {
    const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    if (mode) return r + g + b < 385 ? MakeColorRef(230, 230, 230) : MakeColorRef(20, 20, 20);
    // Holds for 118 to 137: 255 - 2 * 118 is 19, while 117 gives 21.
    const auto nearMiddle = [](int v) { return std::abs(255 - 2 * v) < 20; };
    if (nearMiddle(r) && nearMiddle(g) && nearMiddle(b)) return 0xFFFFFF;
    return MakeColorRef(static_cast<uint8_t>(255 - r), static_cast<uint8_t>(255 - g),
                        static_cast<uint8_t>(255 - b));
}
