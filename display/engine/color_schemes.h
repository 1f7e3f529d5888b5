#pragma once
// Colour tables of indexed bitmaps: every colour scheme the windows offer, generated from a display
// window on the 0..255 index range, a contrast pair, a gamma exponent and a custom colour.
#include <cstdint>

#include "platform/win_types.h"

// A colour scheme code (-2 .. 21); codes below -9 passed to a setter keep the current scheme.
using ColorScheme = int32_t;

constexpr ColorScheme kSchemeKeep = -10;

// Everything an entry of a colour table depends on besides its index.
struct ColorTableParams {
    int32_t windowLow;
    int32_t windowHigh;
    ColorScheme scheme;
    int32_t contrastLow;
    int32_t contrastHigh;
    float gammaExponent;
    bool linear;                   // gamma schemes 20 and 21 show the plain ramp of the index range
    const uint8_t* customColor;    // 4 bytes: blue, green, red weights of schemes 18 and 19
    const RGBQUAD* originalTable;  // "Original" schemes; null gives the grey ramp
};

// Rewrites the count entries of table by the scheme. Entries of schemes 14 to 17 and of codes
// outside -2..21 are left as they are. The window must satisfy windowLow < windowHigh.
void FillColorTable(RGBQUAD* table, int32_t count, const ColorTableParams& params);

// The gamma exponent that a gamma percent in 1..99 stands for (50 gives 1.0, 25 gives 2.0).
float GammaExponentFromPercent(int32_t percent);

// The entry of the built-in colour table behind schemes 2 to 5, as blue, green, red bytes.
RGBQUAD BuiltInColorEntry(int32_t index);

// A colour of a colour square: (a, b) in 0..1 give the hue by their angle and the value by their
// length, at full saturation.
bool HueToRgb(uint8_t* red, uint8_t* green, uint8_t* blue, float a, float b);

// The schemes offered to users in a list, each with an "inverted" check box, by list index.
constexpr int32_t kSchemeListSize = 7;
constexpr const char* kSchemeListNames[kSchemeListSize] = {
    "Original", "Grey", "Color 1", "Color 2", "Black body", "Binary", "Gamma"};
