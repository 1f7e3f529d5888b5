/*
 * Fills palettes of blue, green, red entries for a numbered scheme. FillColorTable takes each
 * index through the window stretch and ContrastIndex, then hands the result to the scheme's
 * formula or the built-in table; some schemes use the raw index instead. HueToRgb stands apart and
 * turns two values into one colour. No state is kept between calls.
 */
#include "display/engine/color_schemes.h"

#include <algorithm>
#include <cmath>

namespace {

// The built-in colour table: blue, green, red in 6 bits each, from black through violet, red,
// orange, yellow, green and blue to white. It follows no formula.
constexpr uint8_t kBuiltIn[256][3] = {
    {0, 0, 0},    {1, 0, 2},    {2, 0, 4},    {3, 0, 6},    {4, 0, 8},    {5, 0, 10},
    {6, 0, 12},   {7, 0, 14},   {8, 0, 16},   {10, 0, 17},  {12, 0, 18},  {14, 0, 19},
    {16, 0, 20},  {17, 0, 21},  {18, 0, 22},  {19, 0, 23},  {20, 0, 24},  {21, 0, 25},
    {22, 0, 26},  {23, 0, 27},  {24, 0, 28},  {25, 0, 29},  {26, 0, 29},  {27, 0, 30},
    {28, 0, 30},  {30, 0, 31},  {32, 0, 31},  {34, 0, 32},  {36, 0, 32},  {37, 0, 32},
    {38, 0, 33},  {39, 0, 33},  {40, 0, 34},  {38, 1, 34},  {37, 1, 35},  {35, 2, 35},
    {34, 2, 36},  {32, 3, 37},  {30, 4, 38},  {28, 5, 39},  {26, 6, 40},  {25, 7, 41},
    {23, 9, 42},  {22, 11, 43}, {20, 12, 44}, {19, 13, 45}, {18, 15, 46}, {16, 17, 47},
    {15, 18, 48}, {14, 19, 49}, {13, 20, 50}, {12, 21, 51}, {10, 22, 52}, {9, 23, 53},
    {7, 25, 54},  {6, 27, 55},  {5, 28, 56},  {4, 29, 57},  {3, 31, 58},  {2, 32, 59},
    {1, 34, 60},  {0, 35, 61},  {0, 36, 62},  {0, 37, 63},  {0, 38, 63},  {0, 39, 63},
    {0, 40, 62},  {0, 41, 62},  {0, 42, 62},  {0, 42, 61},  {0, 43, 61},  {0, 43, 60},
    {0, 44, 60},  {0, 44, 60},  {0, 45, 59},  {0, 45, 59},  {0, 46, 59},  {0, 46, 58},
    {0, 47, 58},  {0, 47, 58},  {0, 48, 58},  {0, 48, 57},  {0, 49, 57},  {0, 49, 57},
    {0, 50, 56},  {0, 51, 56},  {0, 52, 56},  {0, 53, 55},  {0, 54, 54},  {0, 55, 54},
    {0, 56, 54},  {0, 57, 53},  {0, 58, 52},  {0, 59, 52},  {0, 60, 51},  {0, 61, 51},
    {0, 62, 50},  {0, 62, 49},  {0, 63, 48},  {0, 63, 46},  {0, 63, 44},  {0, 62, 43},
    {0, 61, 41},  {0, 60, 39},  {0, 60, 38},  {0, 59, 36},  {0, 58, 34},  {0, 57, 32},
    {0, 56, 31},  {0, 55, 29},  {0, 54, 28},  {0, 53, 27},  {0, 52, 25},  {0, 51, 24},
    {0, 50, 23},  {0, 49, 22},  {0, 48, 21},  {0, 47, 20},  {0, 46, 19},  {0, 45, 18},
    {0, 44, 18},  {0, 44, 17},  {0, 43, 16},  {0, 43, 15},  {0, 42, 14},  {1, 42, 13},
    {2, 41, 12},  {4, 41, 11},  {5, 40, 10},  {6, 40, 9},   {7, 39, 8},   {8, 39, 7},
    {10, 38, 5},  {11, 38, 4},  {12, 37, 3},  {14, 36, 2},  {15, 35, 1},  {16, 34, 0},
    {18, 33, 0},  {19, 32, 0},  {20, 30, 0},  {21, 29, 0},  {22, 27, 1},  {23, 26, 2},
    {25, 25, 3},  {27, 24, 5},  {29, 23, 7},  {31, 21, 8},  {32, 20, 10}, {33, 18, 12},
    {34, 17, 13}, {36, 16, 14}, {38, 15, 15}, {40, 14, 16}, {42, 13, 17}, {44, 12, 18},
    {45, 11, 20}, {47, 10, 19}, {49, 9, 18},  {51, 7, 17},  {52, 5, 15},  {52, 6, 14},
    {53, 8, 13},  {53, 9, 12},  {53, 10, 10}, {53, 11, 9},  {54, 13, 8},  {54, 14, 7},
    {54, 15, 5},  {55, 16, 4},  {55, 18, 3},  {55, 19, 2},  {55, 20, 1},  {56, 21, 0},
    {56, 22, 0},  {56, 23, 0},  {56, 23, 0},  {57, 24, 0},  {57, 25, 0},  {57, 26, 0},
    {58, 27, 0},  {58, 28, 0},  {59, 29, 0},  {59, 30, 0},  {59, 30, 0},  {59, 31, 0},
    {60, 31, 0},  {60, 32, 0},  {60, 32, 0},  {61, 33, 0},  {62, 34, 0},  {62, 35, 0},
    {63, 36, 0},  {63, 37, 2},  {63, 39, 3},  {63, 41, 4},  {63, 42, 5},  {63, 43, 6},
    {63, 44, 7},  {63, 46, 8},  {63, 48, 10}, {63, 49, 11}, {63, 50, 13}, {63, 51, 14},
    {63, 52, 15}, {63, 53, 16}, {63, 54, 18}, {63, 55, 19}, {63, 57, 20}, {63, 58, 21},
    {63, 59, 22}, {63, 60, 23}, {63, 61, 24}, {63, 61, 25}, {63, 61, 26}, {63, 62, 27},
    {63, 62, 28}, {63, 62, 29}, {63, 62, 30}, {63, 62, 30}, {63, 63, 31}, {63, 63, 31},
    {63, 63, 32}, {63, 63, 32}, {63, 63, 32}, {63, 63, 33}, {63, 63, 34}, {63, 63, 35},
    {63, 63, 36}, {63, 63, 37}, {63, 63, 39}, {63, 63, 40}, {63, 63, 42}, {63, 63, 43},
    {63, 63, 44}, {63, 63, 46}, {63, 63, 48}, {63, 63, 49}, {63, 63, 50}, {63, 63, 51},
    {63, 63, 53}, {63, 63, 54}, {63, 63, 55}, {63, 63, 56}, {63, 63, 57}, {63, 63, 58},
    {63, 63, 59}, {63, 63, 60}, {63, 63, 60}, {63, 63, 61}, {63, 63, 61}, {63, 63, 62},
    {63, 63, 62}, {63, 63, 63}, {63, 63, 63}, {63, 63, 63},
};

constexpr double kPi = 3.14159265358979323846;

uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

RGBQUAD Grey(int v) {
    const uint8_t g = static_cast<uint8_t>(v);
    return {g, g, g, 0};
}

RGBQUAD Complement(RGBQUAD q) {
    return {static_cast<uint8_t>(255 - q.rgbBlue), static_cast<uint8_t>(255 - q.rgbGreen),
            static_cast<uint8_t>(255 - q.rgbRed), 0};
}

// Two tones: the warm one marks indices inside the window, the cool one those outside.
RGBQUAD WarmTone(int i) {
    return {static_cast<uint8_t>(i / 5), static_cast<uint8_t>(i / 4),
            static_cast<uint8_t>(3 * i / 4 + 60), 0};
}
RGBQUAD CoolTone(int i) {
    return {static_cast<uint8_t>(i / 8), static_cast<uint8_t>(3 * i / 4 + 20), 0, 0};
}

// Spreads c over -45 to 45 degrees, so the tangent runs from about -1 to 1; cubing it flattens the
// middle and steepens the ends. With count 256, c = 64 gives grey 118. The division needs count
// above 1.
int TangentGrey(int c, int count) {
    const double t = std::tan(c * kPi * 0.5 / (count - 1) - kPi / 4);
    return static_cast<int>((t * t * t + 1) * (count - 1) * 0.5);
}

uint8_t CustomRamp(uint8_t weight, int c) {
    return static_cast<uint8_t>(static_cast<float>(weight) * static_cast<float>(c) / 255.0f + 0.5f);
}

// An exponent above 1 brightens the middle and leaves 0 and 255 fixed: c = 64 with exponent 2
// takes the root of 0.251 and gives 127.
int GammaGrey(int c, float exponent) {
    return static_cast<int>(std::pow(static_cast<float>(c) / 255.0f, 1.0f / exponent) * 255.0f);
}

// The contrast-mapped index of an entry whose windowed value is v.
int ContrastIndex(double v, int count, int contrastLow, int contrastHigh) {
    // The value count - 1 - contrastLow lands on half, and contrastHigh sets the slope. With count
    // 256, contrastLow 128 and contrastHigh 384 the denominator is 127, so v = 64 gives -63 *
    // 127.5 / 127 + 127.5 = 64.25, index 64.
    const double half = (count - 1) * 0.5;
    const double denominator = 2.0 * count - 1 - contrastHigh;
    double c = (v - (count - 1 - contrastLow)) * half / denominator + half;
    if (!(c > 0)) return 0;  // also a NaN from a degenerate contrast pair
    // Limited while still a double, since converting an infinite or huge value to int is
    // undefined.
    c = std::min(c, static_cast<double>(count - 1));
    return static_cast<int>(c);
}

}  // namespace

// Scaling 6 bits by 4 tops out at 252, so the table's white stays slightly below 255. Indices
// outside the table take its first or last entry.
RGBQUAD BuiltInColorEntry(int32_t index) {
    const uint8_t* e = kBuiltIn[std::clamp(index, 0, 255)];
    return {static_cast<uint8_t>(e[0] * 4), static_cast<uint8_t>(e[1] * 4),
            static_cast<uint8_t>(e[2] * 4), 0};
}

// The percentage is the input level that GammaGrey maps to half brightness, as the divisor is ln
// 2: 50 gives exponent 1, 25 gives 2. Keep it strictly between 0 and 100; at 100 the exponent is
// zero, and GammaGrey divides by it.
float GammaExponentFromPercent(int32_t percent) {
    return static_cast<float>(-std::log(percent / 100.0) / 0.69314718);
}

// The table must hold count entries, and so must originalTable when given. The 255 - c reflections
// mirror the ramp exactly when count is 256.
void FillColorTable(RGBQUAD* table, int32_t count, const ColorTableParams& p) {
    const double span = p.windowHigh - p.windowLow;
    for (int i = 0; i < count; ++i) {
        const bool gammaScheme = p.scheme == 20 || p.scheme == 21;
        // Stretches the window to 0 to 255: for a window of 50 to 150, i = 100 gives 127.5. Linear
        // gamma schemes skip this but still pass through contrast. A zero-width window yields
        // infinities or NaN, which ContrastIndex turns into an end of its range.
        const double v = (p.linear && gammaScheme) ? i : (i - p.windowLow) * 255.0 / span;
        const int c = ContrastIndex(v, count, p.contrastLow, p.contrastHigh);
        const bool inside = i >= p.windowLow && i <= p.windowHigh;
        RGBQUAD& e = table[i];
        switch (p.scheme) {
        case -2:
            e = p.originalTable ? p.originalTable[i] : Grey(i);
            break;
        case -1:
            e = Complement(p.originalTable ? p.originalTable[i] : Grey(i));
            break;
        case 0:
            e = Grey(c);
            break;
        case 1:
            e = Grey(255 - c);
            break;
        case 2:
            e = BuiltInColorEntry(c);
            break;
        case 3:
            e = BuiltInColorEntry(255 - c);
            break;
        // Inverting both index and colour keeps the order dark to light: c = 0 reads the white
        // entry, 252 per channel, and yields 3. Scheme 5 inverts only the colour and runs light to
        // dark.
        case 4:
            e = Complement(BuiltInColorEntry(255 - c));
            break;
        case 5:
            e = Complement(BuiltInColorEntry(c));
            break;
        case 6:
            e = inside ? WarmTone(i) : CoolTone(i);
            break;
        // The low four bits drive blue and green, the high four red: i = 37 gives blue 80, green
        // 40, red 32.
        case 7:
            e = {static_cast<uint8_t>((i % 16) * 16), static_cast<uint8_t>((i % 16) * 8),
                 static_cast<uint8_t>((i / 16) * 16), 0};
            break;
        case 8:
            e = Grey(TangentGrey(c, count));
            break;
        case 9:
            e = Grey(static_cast<uint8_t>(count - 1 - TangentGrey(c, count)));
            break;
        case 10:
            e = {static_cast<uint8_t>(i), static_cast<uint8_t>(i == 255 ? 0 : i),
                 static_cast<uint8_t>(i), 0};
            break;
        case 11:
            e = inside ? CoolTone(i) : WarmTone(i);
            break;
        // Red, green and blue rise one after another, each over 85 steps: c = 100 gives red 255,
        // green 45, blue 0.
        case 12:
            e = {Clamp255(3 * c - 510), Clamp255(3 * c - 255), Clamp255(3 * c), 0};
            break;
        // Scheme 12 read backwards, not its complement: c = 100 here equals scheme 12 at 155.
        case 13:
            e = {Clamp255(255 - 3 * c), Clamp255(510 - 3 * c), Clamp255(765 - 3 * c), 0};
            break;
        case 18:
        case 19: {
            // These two leave the reserved byte as it was.
            const bool inverted = p.scheme == 19;
            // Inverting the weight instead of c keeps both schemes rising from black; weight 200
            // becomes 55, so only the end colour changes. customColor is ordered blue, green, red.
            auto weight = [&](int k) {
                return static_cast<uint8_t>(inverted ? 255 - p.customColor[k] : p.customColor[k]);
            };
            e.rgbBlue = CustomRamp(weight(0), c);
            e.rgbGreen = CustomRamp(weight(1), c);
            e.rgbRed = CustomRamp(weight(2), c);
            break;
        }
        case 20:
            e = Grey(p.linear ? c : GammaGrey(c, p.gammaExponent));
            break;
        case 21:
            e = Grey(p.linear ? 255 - c : 255 - GammaGrey(c, p.gammaExponent));
            break;
        default:
            break;  // 14 to 17 and unknown codes leave the entry unchanged
        }
    }
}

// Treats a and b as a point in the unit square: its angle picks the hue, its distance from the
// origin the brightness. a = b = 1 gives hue 180, cyan; a = b = 0 gives black.
bool HueToRgb(uint8_t* red, uint8_t* green, uint8_t* blue, float a, float b) {
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    // Clamped inputs span only a quarter turn, so the factor 4 covers the whole wheel. The divisor
    // is slightly below pi, so a = 0, b = 1 lands just over 360 and the second loop brings it back
    // to red.
    double hue = std::atan2(b, a) * 180.0 / 3.1415925 * 4;
    while (hue < 0) hue += 360;
    while (hue > 360) hue -= 360;
    const double value =
        std::min(1.0, std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
    const double h = hue / 60;
    const int sector = static_cast<int>(std::floor(h));
    // Position within the 60 degree sector: the changing channel rises with f in even sectors and
    // falls with 1 - f in odd ones.
    const double f = h - sector;
    double r, g, bl;
    switch (sector) {
    case 0:
        r = value, g = f * value, bl = 0;
        break;
    case 1:
        r = (1 - f) * value, g = value, bl = 0;
        break;
    case 2:
        r = 0, g = value, bl = f * value;
        break;
    case 3:
        r = 0, g = (1 - f) * value, bl = value;
        break;
    case 4:
        r = f * value, g = 0, bl = value;
        break;
    default:
        r = value, g = 0, bl = (1 - f) * value;
        break;
    }
    *red = static_cast<uint8_t>(static_cast<int>(r * 255 + 0.5));
    *green = static_cast<uint8_t>(static_cast<int>(g * 255 + 0.5));
    *blue = static_cast<uint8_t>(static_cast<int>(bl * 255 + 0.5));
    return true;
}
