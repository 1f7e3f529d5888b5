/*
 * Picks a high reference value that a few outliers cannot dominate, and checks or creates the
 * lower boundaries of the gates.
 */
#include "scantools/engine/gating_gates.h"

#include <algorithm>
#include <functional>
#include <vector>

float NthLargestValue(const float* values, int32_t count, int32_t n) {
    if (values == nullptr || count < 1) return 0;
    if (count <= n || n < 0) return values[0];
    if (n == 0) return *std::max_element(values, values + count);
    std::vector<float> copy(values, values + count);
    // Only a copy is reordered, so the caller's values keep their order. For 5, 9, 9, 2 and n = 1
    // the result is 9, since equal values count separately.
    std::nth_element(copy.begin(), copy.begin() + n, copy.end(), std::greater<float>());
    return copy[static_cast<size_t>(n)];
}

bool GateDivisionsValid(int32_t count, const float* divisions) {
    if (count < 1 || count > kMaxGates) return false;
    if (divisions == nullptr) return true;
    // The negated comparisons also reject NaN. A single gate never enters the loop, so its
    // boundary is not examined.
    for (int32_t i = 1; i < count; ++i)
        if (!(divisions[i] > divisions[i - 1]) || !(divisions[i - 1] >= 0) || !(divisions[i] < 100))
            return false;
    return true;
}

void EqualGateDivisions(int32_t count, float* divisions) {
    // Four gates give 0, 25, 50 and 75.
    for (int32_t i = 0; i < count; ++i)
        divisions[i] = static_cast<float>(i) * 100.0f / static_cast<float>(count);
}
