/*
 * Moves a zoom percentage to a neighbouring multiple of the step, or of a tenth of it when at or
 * below one step. Both directions stop at exactly one step when crossing between the two ranges.
 */
#include "shell/engine/zoom_steps.h"

#include <algorithm>
#include <cmath>

namespace {
// Whole division: a step of 25 gives 2, and one below 20 gives 1.
int32_t FineStep(int32_t step) { return std::max(1, step / 10); }
}  // namespace

int32_t ZoomInPercent(int32_t zoom, int32_t step) {
    const int32_t s = std::max(1, step);
    if (zoom >= s) return (zoom + s) - (zoom + s) % s;
    const int32_t f = FineStep(s);
    // With step 25 the fine step is 2, so 24 would go to 26; the clamp stops it at 25.
    return std::clamp((zoom + f) - (zoom + f) % f, 1, s);
}

int32_t ZoomOutPercent(int32_t zoom, int32_t step) {
    const int32_t s = std::max(1, step);
    // Rounding up after the subtraction lands on the next multiple below: 110 with step 25 gives
    // 85 / 25, rounded up to 4, so 100.
    if (zoom - s >= s)
        return static_cast<int32_t>(
            std::ceil(static_cast<float>(zoom - s) / static_cast<float>(s)) *
            static_cast<float>(s));
    if (zoom <= s) {
        const int32_t f = FineStep(s);
        const auto z =
            static_cast<int32_t>(std::ceil(static_cast<float>(zoom - f) / static_cast<float>(f)) *
                                 static_cast<float>(f));
        return std::clamp(z, 1, s);
    }
    // Between one and two steps the walk stops at the step itself: 40 with step 25 gives 25.
    return s;
}
