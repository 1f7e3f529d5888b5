/*
 * Turns header resolution into pixel sizes, sets the series' voxel count against the limit, and
 * splits the resulting factor over the axes only when it exceeds 1.
 */
#include "shell/engine/open_factors.h"

#include <algorithm>

#include "document/engine/downsample_factors.h"

void OpenPixelSizes(const OpenFactorInput& input, float& px, float& py) {
    px = input.xPelsPerMeter != 0 ? 1000.0f / static_cast<float>(input.xPelsPerMeter) : 1.0f;
    py = input.yPelsPerMeter != 0 ? 1000.0f / static_cast<float>(input.yPelsPerMeter) : px;
}

AxisFactors OpenDatasetFactors(const OpenFactorInput& input) {
    AxisFactors factors;
    if (!input.alwaysDownsample || !input.recognised) return factors;
    float px = 0;
    float py = 0;
    OpenPixelSizes(input, px, py);
    // Slice spacing comes from the index step: step 2 with pixels of 0.5 and 0.4 mm gives 0.8 mm.
    const float pz = static_cast<float>(input.step) * std::min(px, py);
    // Negative counts become 0 before the cast, since a negative int turned into uint64_t would be
    // huge.
    const auto total = static_cast<uint64_t>(std::max(input.imageCount, 0)) *
                       static_cast<uint64_t>(std::max(input.height, 0)) *
                       static_cast<uint64_t>(std::max(input.width, 0));
    const auto limit = static_cast<uint64_t>(std::max(input.limitZ, 0)) *
                       static_cast<uint64_t>(std::max(input.limitY, 0)) *
                       static_cast<uint64_t>(std::max(input.limitX, 0));
    const int factor = ComputeDownsampleFactor(total, limit, px, py, pz);
    if (factor > 1) ComputeAxisFactors(factors.x, factors.y, factors.z, factor, px, py, pz);
    return factors;
}
