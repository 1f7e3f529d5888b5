/*
 * Turns a voxel limit into one whole reduction factor and spreads such a factor over three axes by
 * pixel size. The search repeats the spreading for each candidate, because rounding per axis
 * decides how many voxels remain.
 */
#include "document/engine/downsample_factors.h"

#include <algorithm>
#include <cmath>

namespace {

int AxisFactor(int factor, float smallest, float size) {
    // Rounds to the nearest whole number: factor 4 with sizes 1 and 2 gives 2.5, cut to 2.
    return std::max(1, static_cast<int>(static_cast<float>(factor) * smallest / size + 0.5f));
}

}  // namespace

void ComputeAxisFactors(int& fx, int& fy, int& fz, int factor, float px, float py, float pz) {
    fx = fy = fz = factor;
    const float smallest = std::min({px, py, pz});
    if (factor < 2 || smallest < 1e-6f) return;
    fx = AxisFactor(factor, smallest, px);
    fy = AxisFactor(factor, smallest, py);
    fz = AxisFactor(factor, smallest, pz);
}

int ComputeDownsampleFactor(uint64_t total, uint64_t limit, float px, float py, float pz) {
    if (limit < 1) return 0;
    if (total <= limit) return 1;
    const float smallest = std::min({px, py, pz});
    // Scales the limit for unequal pixels. With equal ones it stays as it is, and 8 times the
    // limit gives 2 + 0.5, cut to 2.
    const float ratio = smallest * smallest * smallest / (px * py * pz) * static_cast<float>(limit);
    const float step = std::pow(static_cast<float>(total) / ratio, 0.33333334f) + 0.5f;
    // Pixel sizes of 0 or NaN give no step; a step beyond int cannot be a factor.
    if (!(step < 2147483647.0f)) return 0;
    int n = static_cast<int>(step);
    if (n < 1) return 1;
    int fx, fy, fz;
    ComputeAxisFactors(fx, fy, fz, n, px, py, pz);
    uint64_t left = total / (uint64_t(fx) * uint64_t(fy) * uint64_t(fz));
    if (static_cast<double>(left) > 1.2 * static_cast<double>(limit)) {
        for (int raise = 0; raise < 4 && left > limit; ++raise) {
            ++n;
            ComputeAxisFactors(fx, fy, fz, n, px, py, pz);
            left = total / (uint64_t(fx) * uint64_t(fy) * uint64_t(fz));
        }
    }
    return n;
}
