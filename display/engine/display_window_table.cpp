/*
 * Builds lookup tables of display bytes in two steps: a shared helper writes the constant entries
 * outside the window, then each builder computes the entries strictly between low and high. The
 * division by high - low therefore matters only where high exceeds low. The 16-bit builder picks
 * one of three ways, a plain high byte, a linear ramp or a gamma curve, while the 8-bit one has
 * the ramp alone.
 */
#include "display/engine/display_window_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Entries at or above high are 255, the rest up to low 0; returns the first and end of the
// entries strictly inside the window.
void FillOutside(uint8_t* table, int32_t size, int32_t low, int32_t high, int32_t* first,
                 int32_t* end) {
    // Clamping keeps both fills inside the table: a high of -5 gives top 0 and 255 everywhere, a
    // high of 70000 with 65536 entries leaves no 255 at all.
    const int32_t top = std::clamp(high, 0, size);
    std::memset(table, 0, static_cast<size_t>(top));
    std::memset(table + top, 255, static_cast<size_t>(size - top));
    *first = std::clamp(low + 1, 0, top);
    *end = top;
}

}  // namespace

void BuildWindowTable16(uint8_t* table, int32_t low, int32_t high, int32_t gammaPercent,
                        LinearRounding rounding) {
    const bool linear = gammaPercent == 50 || gammaPercent < 1 || gammaPercent > 99;
    // The high byte is not what the ramp would give: value 256 shows as 1 here, but 256 * 255 /
    // 65535 truncates to 0.
    if (linear && rounding == LinearRounding::Truncate && low == 0 && high == 65535) {
        for (int32_t v = 0; v < kWindowTable16; ++v) table[v] = static_cast<uint8_t>(v >> 8);
        return;
    }
    int32_t first, end;
    FillOutside(table, kWindowTable16, low, high, &first, &end);
    // A window such as 10..11 has no value strictly inside, so the fill above is already the whole
    // table.
    if (first >= end) return;
    if (linear) {
        const float g = 255.0f / static_cast<float>(high - low);
        const float half = rounding == LinearRounding::Nearest ? 0.5f : 0.0f;
        for (int32_t v = first; v < end; ++v)
            table[v] = static_cast<uint8_t>(static_cast<float>(v - low) * g + half);
        return;
    }
    // The exponent sends the point gammaPercent of the way through the window to mid grey: 25
    // gives e = 0.5, and a quarter of the way in, 0.25 ^ 0.5 = 0.5 becomes byte 128.
    const float e = -0.69314718f / std::log(static_cast<float>(gammaPercent) / 100.0f);
    const float r = 1.0f / static_cast<float>(high - low);
    for (int32_t v = first; v < end; ++v)
        table[v] =
            static_cast<uint8_t>(std::pow(static_cast<float>(v - low) * r, e) * 255.0f + 0.5f);
}

void BuildWindowTable8(uint8_t* table, int32_t low, int32_t high) {
    int32_t first, end;
    FillOutside(table, kWindowTable8, low, high, &first, &end);
    for (int32_t v = first; v < end; ++v)
        table[v] = static_cast<uint8_t>(
            static_cast<float>(v - low) * 255.0f / static_cast<float>(high - low) + 0.5f);
}
