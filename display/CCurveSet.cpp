/*
 * Supplies the axis range for a set of curves, either fixed by the caller or computed from the
 * data. GetRange recomputes lazily, when bDirty is set in automatic mode or the stored range is
 * too narrow, and SetFixedRange switches between the modes.
 */
#include "display/CCurveSet.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kMinSpan = 1e-5f;

bool SpansTooSmall(const float (&r)[4]) { return r[1] - r[0] < kMinSpan || r[3] - r[2] < kMinSpan; }

}  // namespace

int CCurveSet::GetRange(float* xMin, float* xMax, float* yMin, float* yMax) {
    if (curves.empty()) return 1;
    // A reference, so the values copied into the arrays below are the ones returned.
    float(&candidate)[4] = bFixed ? fFixedRange : fAutoRange;
    if (SpansTooSmall(candidate) || (bDirty && !bFixed)) {
        // If no curve has data these reversed limits are stored; their negative spans make the
        // next call compute again.
        float r[4] = {4294967296.0f, -4294967296.0f, 4294967296.0f, -4294967296.0f};
        bool found = false;
        for (const CCurve& c : curves) {
            float lo = 0, hi = 0, first = 0, last = 0;
            if (c.GetMinMax(&lo, &hi, nullptr, nullptr, &first, &last) != 0) continue;
            // The first curve with data sets the range, so that values beyond +-2^32 count.
            r[0] = found ? std::min(r[0], first) : first;
            r[1] = found ? std::max(r[1], last) : last;
            r[2] = found ? std::min(r[2], lo) : lo;
            r[3] = found ? std::max(r[3], hi) : hi;
            found = true;
        }
        std::memcpy(fAutoRange, r, sizeof r);
        bDirty = 0;
        if (bFixed) std::memcpy(fFixedRange, r, sizeof r);
    }
    if (xMin) *xMin = candidate[0];
    if (xMax) *xMax = candidate[1];
    if (yMin) *yMin = candidate[2];
    if (yMax) *yMax = candidate[3];
    return 0;
}

int CCurveSet::SetFixedRange(int bAuto) {
    bFixed = !bAuto;
    return 1;
}

int CCurveSet::SetFixedRange(int bAuto, float xMin, float xMax, float yMin, float yMax) {
    bFixed = !bAuto;
    // Written as negations so that NaN limits are refused too. The mode has already switched by
    // then, and the previous fixed range stays.
    if (!(xMax - xMin > kMinSpan) || !(yMax - yMin > kMinSpan)) return 1;
    fFixedRange[0] = xMin;
    fFixedRange[1] = xMax;
    fFixedRange[2] = yMin;
    fFixedRange[3] = yMax;
    return 0;
}
