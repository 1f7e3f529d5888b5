/*
 * Holds the points of one plotted curve and answers range queries on them. Allocate and Free
 * manage both arrays together with the point count, so a count above zero means x and y both
 * exist. The constructor and the assignment go through them, and the queries check for data before
 * reading. Highlighted stretches live outside that cycle and outlast a Free.
 */
#include "display/engine/CCurve.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// These start values are reversed, the minimum above the maximum, so GetYRange hands out lo > hi
// for an empty stretch.
constexpr float kNoMinimum = 4294967296.0f;
constexpr float kNoMaximum = -4294967296.0f;

// Clearing all 8 bytes and copying at most 7 keeps the name terminated; a longer one is cut.
void CopyName(char (&to)[8], const char* from) {
    std::memset(to, 0, sizeof to);
    if (from) std::strncpy(to, from, sizeof to - 1);
}

}  // namespace

CCurve::CCurve(int32_t count, const char* xName, const char* yName) {
    Allocate(count, 1);
    CopyName(szXName, xName);
    CopyName(szYName, yName);
}

CCurve::CCurve(const CCurve& other) { *this = other; }

CCurve& CCurve::operator=(const CCurve& other) {
    // Assigning a curve to itself must not free the points it is about to copy.
    if (&other == this) return *this;
    Free();
    // Allocate has set n by the time the points are copied. If it fails, the curve stays empty,
    // with its names cleared.
    if (other.n > 0 && other.x && other.y && Allocate(other.n, 0) == 0) {
        std::memcpy(szXName, other.szXName, sizeof szXName);
        std::memcpy(szYName, other.szYName, sizeof szYName);
        bXSet = other.bXSet;
        std::copy_n(other.x.get(), n, x.get());
        std::copy_n(other.y.get(), n, y.get());
    }
    if (!other.sections.empty()) sections = other.sections;
    return *this;
}

int CCurve::Allocate(int32_t count, int fill) {
    Free();
    if (count <= 0) return 1;
    x.reset(new (std::nothrow) float[count]);
    y.reset(new (std::nothrow) float[count]);
    if (!x || !y) {
        Free();
        return 1;
    }
    if (fill) {
        std::fill_n(y.get(), count, 0.0f);
        for (int32_t i = 0; i < count; ++i) x[i] = static_cast<float>(i);
    }
    // Set last, so that a failed allocation leaves the count at 0.
    n = count;
    return 0;
}

void CCurve::Free() {
    x.reset();
    y.reset();
    n = 0;
    std::memset(szXName, 0, sizeof szXName);
    std::memset(szYName, 0, sizeof szYName);
    fMarkPos = 0;
    bMark = 0;
    bXSet = 0;
}

int CCurve::SetLinearX(int32_t count, float a, float b) {
    // The negated comparison also turns away a NaN bound.
    if (count <= 1 || count > n || !(b - a > 1e-5f) || !x) return 1;
    const float step = (b - a) / static_cast<float>(count - 1);
    float v = a;
    for (int32_t i = 0; i < count; ++i, v += step) x[i] = v;
    bXSet = 1;
    return 0;
}

int CCurve::GetMinMax(float* yMin, float* yMax, int32_t* iMin, int32_t* iMax, float* xFirst,
                      float* xLast) const {
    if (!x || !y || n <= 0) return 1;
    if (xFirst) *xFirst = x[0];
    if (xLast) *xLast = x[n - 1];
    if (!yMin && !yMax && !iMin && !iMax) return 0;
    // Starting from the first point keeps values beyond +-2^32 right.
    int32_t lo = 0, hi = 0;
    for (int32_t i = 1; i < n; ++i) {
        // Strict comparisons keep the earliest index among equal values.
        if (y[i] < y[lo]) lo = i;
        if (y[i] > y[hi]) hi = i;
    }
    if (yMin) *yMin = y[lo];
    if (yMax) *yMax = y[hi];
    if (iMin) *iMin = lo;
    if (iMax) *iMax = hi;
    return 0;
}

int CCurve::GetYRange(float* yMax, float* yMin, int32_t start, int32_t end) const {
    if (!y || n <= 0) return 1;
    start = std::max(start, 0);
    // With 10 points, start -3 and end 0 become 0 and 10, the whole curve.
    if (end < 1 || end > n) end = n;
    if (end < start) return 1;
    float hi = kNoMaximum, lo = kNoMinimum;
    if (start < end) {
        const auto [mn, mx] = std::minmax_element(y.get() + start, y.get() + end);
        lo = *mn;
        hi = *mx;
    }
    if (yMax) *yMax = hi;
    if (yMin) *yMin = lo;
    return 0;
}

int CCurve::GetIndexRange(int32_t* first, int32_t* last, float xFrom, float xTo) const {
    int32_t f = -1, l = -1;
    if (x && n > 0) {
        int32_t i = 0;
        while (i < n && x[i] < xFrom) ++i;
        if (i < n) {
            // With x = 0 .. 9, xFrom 2 and xTo 6, i stops at 2 and j at 6, giving first 3 and last
            // 5. If no x reaches xTo, last is the final point.
            f = std::min(i + 1, n - 1);
            int32_t j = i;
            while (j < n && x[j] < xTo) ++j;
            l = j < n ? j - 1 : n - 1;
        }
    }
    if (first) *first = f;
    if (last) *last = l;
    return f >= 0 && l >= 0 && l > f ? 0 : 1;
}
