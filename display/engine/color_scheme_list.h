#pragma once
// The colour scale's scheme list as users see it: list entries with an "inverted" check box,
// mapped to colour scheme codes.
#include <cstdint>

#include "display/engine/color_schemes.h"

// The list index of a scheme code, -1 for a code the list does not offer.
int32_t SchemeListIndex(ColorScheme code);
// The code of a list entry, plain or inverted; kSchemeKeep for an index outside the list.
ColorScheme SchemeFromListIndex(int32_t index, bool inverted);
// True for "original inverted" (-1) and every odd positive code.
bool IsInvertedScheme(ColorScheme code);
