#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/OverlaySetup.h"
#include "core/angles.h"
#include "core/band_pool.h"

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

    const float rowX =
        s.secondaryCentreX + s.shiftX / s.zoomX - s.primaryCentreX * w + s.primaryCentreY * v;
    const float rowY =
        s.secondaryCentreY + s.shiftY / s.zoomY - s.primaryCentreX * v - s.primaryCentreY * w;
    // Each row starts from its own index, so that bands of rows can be done in any order.
    // Bands of rows, compiled apart for one slice and for two, so that no tap asks which.
    const auto bands = [&](auto twoSlices, int i0, int i1) {
        const auto tap = [&](int x, int y) {
            const size_t k = size_t(y) * size_t(inW) + size_t(x);
            if constexpr (decltype(twoSlices)::value)
                return lower[k] * (1.0f - f) + upper[k] * f;
            else
                return float(lower[k]);
        };
        for (int i = i0; i < i1; ++i) {
            float x = rowX - float(i) * v, y = rowY + float(i) * w;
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
    };
    const auto rows = [&](int i0, int i1) {
        if (between)
            bands(std::true_type{}, i0, i1);
        else
            bands(std::false_type{}, i0, i1);
    };
    // Small slices on this thread; large ones in bands on every core. Each call writes only its
    // own output, so callers on several threads still compose their slices at once.
    constexpr int kBandRows = 16;
    if (int64_t(outW) * outH < (int64_t(1) << 18))
        rows(0, outH);
    else
        BandPool::Shared().Run(outH, kBandRows, rows);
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
