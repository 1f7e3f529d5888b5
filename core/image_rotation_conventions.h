#pragma once
// Conventions shared by the operations that turn an image or sample its turned rows: pixel (0, 0)
// is the first pixel of row 0, y grows downwards, and a turn by default is about the centre of
// the pixel grid.
#include <cstdint>
#include <type_traits>

// The centre of n pixels, (n - 1) / 2, formed as the program always has: n / 2 in whole numbers,
// less one half when n is even.
inline float ImageCentre(int n) {
    return n % 2 == 0 ? static_cast<float>(n / 2) - 0.5f : static_cast<float>(n / 2);
}

// The pixel nearest to a position: +0.5 in double precision, rounded down. Rounding toward zero
// instead would give pixel 0 to positions down to -1.5, which puts a copy of the first row or
// column where a quarter turn of an oblong image should leave 0.
inline int32_t RoundToPixel(float position) {
    // Rounded down by hand: std::floor is a library call on the baseline instruction set.
    const double shifted = static_cast<double>(position) + 0.5;
    const auto toward = static_cast<int32_t>(shifted);
    return shifted < static_cast<double>(toward) ? toward - 1 : toward;
}

// Images of unsigned char and unsigned short may carry a marker value (254, 65534) that drawing
// tools leave in them; the turning operations can read it as 0.
template <class T>
inline constexpr bool kHasMarker =
    std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short>;

template <class T>
inline constexpr T kMarkerValue = std::is_same_v<T, unsigned char> ? T(254) : T(65534);
