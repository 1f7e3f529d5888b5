/*
 * Turns a raw intensity curve, stored as `frames` samples for each step in turn, into levels for
 * gating. Each step loses its own minimum, a reference peak C is taken over the whole curve, and
 * each step is stretched towards C before conversion to percent. The stages build on each other,
 * so their order matters. Excluded samples influence neither C nor a step's peak.
 */
#include "scantools/engine/curve_processing.h"

#include <algorithm>
#include <cstddef>

#include "scantools/engine/gating_gates.h"

namespace {

// The mean of the three highest values up to C among the flattened values of ten steps about
// `step` (all steps when there are fewer), each slot starting at 2, 1 and 0.
float NeighbourPeak(const std::vector<float>& flat, int32_t step, int32_t steps, int32_t frames,
                    float reference) {
    const int32_t span = std::min(steps, 10);
    // The window slides inwards at the ends: of 30 steps, step 2 uses 0 to 9 and step 28 uses 20
    // to 29.
    int32_t first = std::max(0, step - 5);
    if (first + span > steps) first = steps - span;
    // The slots only grow from these values, so the mean is at least 1 and can be divided by.
    float a = 2.0f, b = 1.0f, c = 0.0f;
    const size_t from = static_cast<size_t>(first) * frames,
                 to = static_cast<size_t>(first + span) * frames;
    for (size_t k = from; k < to; ++k) {
        const float v = flat[k];
        if (v > reference) continue;
        if (v > a)
            a = v;
        else if (v > b)
            b = v;
        else if (v > c)
            c = v;
    }
    return (a + b + c) / 3;
}

}  // namespace

ProcessedCurve ProcessGatingCurve(const float* raw, int32_t steps, int32_t frames, int32_t roiType,
                                  const uint8_t* excluded) {
    ProcessedCurve out;
    if (raw == nullptr || steps < 1 || frames < 1) return out;
    const size_t count = static_cast<size_t>(steps) * frames;
    out.baseline.resize(count);
    out.flat.resize(count);
    const auto isExcluded = [excluded](size_t k) { return excluded != nullptr && excluded[k]; };

    // Since the minimum is taken per step, no flattened value is negative.
    for (int32_t s = 0; s < steps; ++s) {
        const size_t first = static_cast<size_t>(s) * frames;
        const float low = *std::min_element(raw + first, raw + first + frames);
        std::fill_n(out.baseline.begin() + static_cast<std::ptrdiff_t>(first), frames, low);
    }
    for (size_t k = 0; k < count; ++k) out.flat[k] = raw[k] - out.baseline[k];
    const auto [low, high] = std::minmax_element(out.flat.begin(), out.flat.end());
    out.flatMin = *low;
    out.flatMax = *high;

    float& C = out.reference;
    if (excluded == nullptr) {
        C = NthLargestValue(out.flat.data(), static_cast<int32_t>(count), 20);
    } else {
        for (size_t k = 0; k < count; ++k)
            if (!isExcluded(k)) C = std::max(C, out.flat[k]);
    }

    // Starting from a copy leaves excluded samples and flat steps at their flattened values.
    out.scaled = out.flat;
    for (int32_t s = 0; s < steps; ++s) {
        const size_t first = static_cast<size_t>(s) * frames;
        float G = 0;
        for (size_t k = first; k < first + frames; ++k)
            if (!isExcluded(k)) G = std::max(G, out.flat[k]);
        // A weak step borrows its neighbours' peak so that noise is not blown up: with C 100, G 30
        // and a neighbour peak of 80, its top becomes 37.5 instead of 100.
        if (excluded == nullptr && roiType != kRoiTypeHeart && C * 0.5f > G)
            G = std::max(G, NeighbourPeak(out.flat, s, steps, frames, C));
        // A constant step has peak 0 and would divide by zero.
        if (!(G > 0)) continue;
        for (size_t k = first; k < first + frames; ++k)
            if (!isExcluded(k)) out.scaled[k] = C / G * out.flat[k];
    }

    out.levels.resize(count);
    // C 80 and a scaled value of 60 give level 75; the cap at 100 catches rounding in C / G.
    for (size_t k = 0; k < count; ++k) {
        if (isExcluded(k))
            out.levels[k] = kExcludedLevel;
        else
            out.levels[k] = C > 0 ? std::min(100.0f, out.scaled[k] * 100 / C) : 0.0f;
    }
    return out;
}
