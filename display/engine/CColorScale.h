#pragma once
// The colour scale control's mapping between its scheme list and colour scheme codes.
#include <cstdint>

#include "display/engine/color_schemes.h"

class CColorScale {
public:
    // The list index of a scheme code, -1 for a code the list does not offer.
    static int32_t IndexFromScheme(ColorScheme code);
    // The code of a list entry, plain or inverted; kSchemeKeep for an index outside the list.
    static ColorScheme SchemeFromIndex(int32_t index, bool inverted);
    // True for "original inverted" (-1) and every odd positive code.
    static bool IsInvertedScheme(ColorScheme code);
};
