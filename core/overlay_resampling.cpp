#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/OverlaySetup.h"
#include "core/angles.h"

namespace {

// Output pixel k of row i lands at out[(i * primaryWidth + k) * step]; a single image (no
// slice position) takes `lower` alone. Pixels outside the secondary are 0 with `clear`, else
// left as they are.
template <class T>
int ResampleOverlaySlice(const OverlaySetup& s, T* out, size_t step, bool clear,
                         bool singleImage, int primarySlice, const T* lower, const T* upper) {
    const float d = (primarySlice - s.shiftZ) / s.zoomZ;
    const float first = s.secondaryFirstIndex;
    const float end = first + s.secondarySliceCount;
    if (!singleImage && (d < first || d >= end)) return 0;
    const float f = d - std::trunc(d);
    const bool between = !singleImage && d < end - 1;

    const float theta = s.rotation * static_cast<float>(kPi) / 180.0f;
    const float w = std::cos(theta) / s.zoomX;
    const float v = std::sin(theta) / s.zoomY;
    const int outW = s.primaryWidth, outH = s.primaryHeight;
    const int inW = s.secondaryWidth, inH = s.secondaryHeight;
    if (clear) std::memset(out, 0, sizeof(T) * size_t(outW) * size_t(outH) * step);

    auto tap = [&](int x, int y) {
        const size_t k = size_t(y) * size_t(inW) + size_t(x);
        return between ? lower[k] * (1.0f - f) + upper[k] * f : float(lower[k]);
    };
    float rowX =
        s.secondaryCentreX + s.shiftX / s.zoomX - s.primaryCentreX * w + s.primaryCentreY * v;
    float rowY =
        s.secondaryCentreY + s.shiftY / s.zoomY - s.primaryCentreX * v - s.primaryCentreY * w;
    for (int i = 0; i < outH; ++i, rowX -= v, rowY += w) {
        float x = rowX, y = rowY;
        T* dst = out + size_t(i) * size_t(outW) * step;
        for (int j = 0; j < outW; ++j, x += w, y += v, dst += step) {
            if (!(x >= 0 && x < inW && y >= 0 && y < inH)) continue;
            const int X = static_cast<int>(x), Y = static_cast<int>(y);
            const float fx = x - X, fy = y - Y;
            const bool lastColumn = X >= inW - 1, lastRow = Y >= inH - 1;
            float value;
            if (!lastColumn && !lastRow)
                value = tap(X, Y) * (1 - fx) * (1 - fy) + tap(X + 1, Y) * fx * (1 - fy) +
                        tap(X, Y + 1) * (1 - fx) * fy + tap(X + 1, Y + 1) * fx * fy;
            else if (!lastColumn)
                value = tap(X, Y) * (1 - fx) + tap(X + 1, Y) * fx;
            else if (!lastRow)
                value = tap(X, Y) * (1 - fy) + tap(X, Y + 1) * fy;
            else
                value = tap(X, Y);
            *dst = static_cast<T>(value + 0.5f);
        }
    }
    return 1;
}

}  // namespace

int ResampleOverlaySlice8(const OverlaySetup& setup, uint8_t* out, int primarySlice,
                          const uint8_t* lower, const uint8_t* upper) {
    return ResampleOverlaySlice(setup, out, 1, true, primarySlice < 0, primarySlice, lower, upper);
}

int ResampleOverlaySlice16(const OverlaySetup& setup, uint16_t* out, int primarySlice,
                           const uint16_t* lower, const uint16_t* upper) {
    return ResampleOverlaySlice(setup, out, 1, true, primarySlice < 0, primarySlice, lower, upper);
}

int OverlaySetup::ResampleToPrimary(uint8_t* packed, int primarySlice, const uint8_t* slice,
                                    const uint8_t* nextSlice, int channel) const {
    return ResampleOverlaySlice(*this, packed + channel, std::max<size_t>(1, secondaryCount),
                                false, false, primarySlice, slice, nextSlice);
}
