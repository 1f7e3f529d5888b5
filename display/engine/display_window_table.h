#pragma once
// Tables that map pixel values to display bytes through a display window [low, high] and a gamma
// percent. Values at or above high give 255, else at or below low 0 (so an empty or reversed
// window never divides), and values between follow the single-precision formulas below. Building
// the table once per rendering and looking every pixel up is what keeps a slice within a frame.
#include <cstdint>

constexpr int kWindowTable16 = 65536;
constexpr int kWindowTable8 = 256;

enum class LinearRounding {
    Truncate,  // (int)((v - low) * (255 / (high - low)))
    Nearest,   // (int)((v - low) * (255 / (high - low)) + 0.5)
};

// A 16-bit table. Gamma 50, or a gamma outside 1..99, is linear; another gamma p gives
// (int)(((v - low) * (1 / (high - low))) ^ e * 255 + 0.5) with e = -ln 2 / ln(p / 100).
// The whole range 0..65535 at gamma 50 with truncation shows each value's high byte.
void BuildWindowTable16(uint8_t* table, int32_t low, int32_t high, int32_t gammaPercent,
                        LinearRounding rounding);

// An 8-bit table, linear with rounding to the nearest byte.
void BuildWindowTable8(uint8_t* table, int32_t low, int32_t high);

// out[i] = table[in[i]] for count pixels.
template <class T>
inline void MapThroughTable(const T* in, uint8_t* out, int32_t count, const uint8_t* table) {
    for (int32_t i = 0; i < count; ++i) out[i] = table[in[i]];
}
