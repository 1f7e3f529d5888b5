#pragma once
// Down-sampling factors for opening a dataset larger than the voxel limit. Pixel sizes count
// only by their ratios; voxel counts are 64-bit (limits reach 50000 x 1024 x 1024).
#include <cstdint>

// The isotropic factor (at least 1) that brings `total` voxels within `limit`, raised up to four
// times when the per-axis factors leave more than 1.2 times the limit. 0 (refused) for a limit
// below 1 or pixel sizes that give no finite factor.
int ComputeDownsampleFactor(uint64_t total, uint64_t limit, float px, float py, float pz);

// Per-axis factors for an isotropic factor: the axis with the smallest pixel size takes the
// factor, coarser axes are reduced less (each at least 1).
void ComputeAxisFactors(int& fx, int& fy, int& fz, int factor, float px, float py, float pz);
