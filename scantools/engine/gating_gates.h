#pragma once
// Gates over the normalised gating curve: their boundaries and the robust reference value.
#include <cstdint>

inline constexpr int32_t kMaxGates = 16;

// The (n+1)-th largest of `count` values, equal values counted separately (n = 0: the largest);
// the first value when there are not more than n values or n is negative, 0 without values.
float NthLargestValue(const float* values, int32_t count, int32_t n);

// Whether `count` gates (1 to 16) may take these lower boundaries (percent): each above the one
// before, none before the last below 0, all but the first below 100. Null divisions: any count
// in range passes.
bool GateDivisionsValid(int32_t count, const float* divisions);

// Equal gates: boundary i at i x 100 / count, for i = 0 .. count - 1.
void EqualGateDivisions(int32_t count, float* divisions);
