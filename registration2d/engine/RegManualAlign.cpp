/*
 * Turns the values of the manual alignment controls into numbers the panel can use, and back into
 * text or slider positions. The functions keep no state and do not call one another, so they can
 * be used in any order. The Accept functions only judge a typed value, except that AcceptZoom also
 * writes the new scale.
 */
#include "registration2d/engine/RegManualAlign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

// The reference stays at 100 and the target weight grows with the share: position 75 gives 100 x
// 75 / 25 = 300, which SliderFromBlendWeights turns back into 300 / 400 = 75. Position 100 would
// divide by zero, so it drops the reference instead.
BlendWeights BlendWeightsFromSlider(int position) {
    if (position >= 100) return BlendWeights{100, 0};
    return BlendWeights{position <= 0 ? 0 : RoundHalfUp(100.0 * position / (100 - position)),
                        100};
}

int SliderFromBlendWeights(const BlendWeights& w) {
    const int sum = w.target + w.reference;
    return sum > 0 ? RoundHalfUp(100.0 * w.target / sum) : 50;
}

std::string ZoomText(float scale) {
    if (scale >= 2.0f) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", RoundHalfUp(double(scale) * 100.0));
        return text;
    }
    const double percent = double(scale) * 100.0;
    if (scale >= 0.1f) return Format("%.1f", percent);
    if (scale >= 0.01f) return Format("%.2f", percent);
    return Format("%.3f", percent);
}

float ZoomInStep(float scale, float zoomStep) {
    float step = zoomStep;
    while (step > 0 && scale < step) step /= 10.0f;
    return step;
}

// The equality matters here: at scale 0.1 a step of 0.1 would land on 0, so the step becomes 0.01.
// ZoomInStep keeps 0.1 in that case.
float ZoomOutStep(float scale, float zoomStep) {
    float step = zoomStep;
    while (step > 0 && scale <= step) step /= 10.0f;
    return step;
}

bool AcceptShift(float current, double value, int limit) {
    return std::fabs(double(current) - value) > 0.001 && std::fabs(value) < limit;
}

bool AcceptAngle(float current, double value, float rotationStep) {
    return std::fabs(double(current) - value) > 0.0001 &&
           std::fabs(value) < 1800.0 * double(rotationStep);
}

// The scale must lie between 1 / scalingRange and scalingRange. The negated comparisons also
// refuse a NaN, and `scale` is written only on success.
bool AcceptZoom(float currentScale, double percent, float scalingRange, float& scale) {
    const float s = float(percent * double(0.01f));
    if (!(s > 0.0001f) || !(std::fabs(currentScale - s) > 0.000001f) || s > scalingRange ||
        1.0f / s > scalingRange)
        return false;
    scale = s;
    return true;
}

// An unchanged end is still rounded and clamped. With 16 bits and a range of 0..65535, wParam
// 25000000 is a quarter, 16383.75, which snaps to 64 x 256 = 16384.
void SnapHistogramSelection(int bytesPerPixel, double a, double b, long wParam, long lParam,
                            int& low, int& high) {
    double lo = low, hi = high;
    if (wParam >= 0) lo = a + double(wParam) / 1e8 * (b - a);
    if (lParam != -1) hi = a + double(std::labs(lParam)) / 1e8 * (b - a);
    if (bytesPerPixel == 1) {
        low = std::max(0, RoundHalfUp(lo));
        high = std::min(255, RoundHalfUp(hi));
    } else {
        low = std::max(0, RoundHalfUp(lo / 256.0) * 256);
        high = std::min(65535, RoundHalfUp(hi / 256.0) * 256);
    }
}

// A wParam of 5020 gives scheme 3 and lower marker 20. The marker fields are filled in even when
// hasMarkers stays false, so test the flag first.
ColorScaleUpdate DecodeColorScaleUpdate(long wParam, long lParam) {
    ColorScaleUpdate u;
    const long scheme = wParam / 1000;
    if (scheme <= 26) {
        u.hasScheme = true;
        u.scheme = int(scheme) - 2;
    }
    // The scheme is carried plus 2 in the thousands, the lower marker below them.
    u.lower = int(wParam % 1000);
    u.upper = int(lParam & 0xFFFF);
    u.gamma = int(lParam >> 16);
    u.hasMarkers = u.lower < u.upper && u.upper < 256;
    return u;
}
