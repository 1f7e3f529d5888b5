#pragma once
// The gating curve's processing: a baseline per rotation step (the lowest frame), the curve
// flattened by it, every step scaled to a common reference and each frame's level in percent.
#include <cstdint>
#include <vector>

inline constexpr int32_t kRoiTypeHeart = 1;
inline constexpr float kExcludedLevel = -0.1f;

struct ProcessedCurve {
    std::vector<float> baseline;  // per curve index: its step's lowest raw value
    std::vector<float> flat;      // raw minus baseline
    std::vector<float> scaled;    // flattened, scaled per step to the reference
    std::vector<float> levels;    // percent, at most 100; excluded frames -0.1
    float flatMin = 0, flatMax = 0;
    float reference = 0;  // C
};

// `raw` holds steps x frames values; `excluded` (null: no constraint) one byte per value, 1 for a
// frame left out. The heart ROI type (1) scales no step up from its neighbours. A reference of 0
// or below gives level 0; a step whose maximum is 0 keeps its flattened values.
ProcessedCurve ProcessGatingCurve(const float* raw, int32_t steps, int32_t frames, int32_t roiType,
                                  const uint8_t* excluded);
