/*
 * Derives a ball's expected radius and pixel-count limits from the scan geometry, forcing ratios
 * and counts into usable ranges.
 */
#include "scantools/engine/ball_size.h"

#include <cmath>

namespace {

// Into low .. high; a ratio that is not a number (no distances at all) takes the low bound.
float ClampRatio(float value, float low, float high) {
    if (!(value >= low)) return low;
    return value > high ? high : value;
}

// Zero for negative, NaN or huge values, which an int cast could not represent.
int TruncCount(double value) {
    return value >= 0 && value < 2e9 ? static_cast<int>(value) : 0;
}

}  // namespace

BallSize ComputeBallSize(float diameter, float pixelSize, int imageWidth, float objectToSource) {
    BallSize size;
    const float v = static_cast<float>(imageWidth) * pixelSize * 0.5f;
    const float u = objectToSource * 1000.0f;
    size.a0 = ClampRatio(u / (u + v), 0.1f, 1.0f);
    size.aY = ClampRatio(u / (u - v), 1.0f, 5.0f);
    // Diameter 300 at pixel size 10 gives 16; with both ratios 1 the limits become 402 and 1206.
    size.radius = TruncCount(diameter * 0.5 / pixelSize + 1.0);
    const float r2 = static_cast<float>(size.radius) * static_cast<float>(size.radius);
    const float low = size.a0 * size.a0 * r2, high = size.aY * size.aY * r2;
    size.minPixels = TruncCount(low * 3.1415926 * 0.5);
    size.maxPixels = TruncCount(high * 3.1415926 * 1.5);
    return size;
}
