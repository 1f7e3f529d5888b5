#pragma once
// Small images made by the tests of the geometric image operations.
#include <cmath>
#include <cstdint>

#include "core/CImg.h"

namespace tq::test {

// A width x height image whose pixel (x, y) is value(x, y).
template <class T, class F>
CImg<T, float> MakeImage(int width, int height, F value) {
    CImg<T, float> image(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.rows[y][x] = static_cast<T>(value(x, y));
    return image;
}

// A smooth pattern over 16-bit values: interpolation errors on it stay small.
inline double SmoothPattern(double x, double y) {
    return 20000.0 + 9000.0 * std::sin(x * 0.11) * std::cos(y * 0.07) + 60.0 * x + 35.0 * y;
}

// A pattern whose neighbouring pixels differ a lot, so that a pixel taken from the wrong place
// shows.
inline unsigned int Scrambled(int x, int y) {
    return (static_cast<unsigned int>(x) * 7919u + static_cast<unsigned int>(y) * 104729u) % 65521u;
}

template <class T, class U>
bool SameImage(const CImg<T, U>& a, const CImg<T, U>& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(a.rows[y][x] == b.rows[y][x])) return false;
    return true;
}

}  // namespace tq::test
