#pragma once
// Trilinear pixels of a row's stretch inside the buffer eight at a time, one per AVX2 lane,
// where the processor has AVX2: the same values as the per-pixel rule (core/trilinear_pixel.h),
// from the same positions advanced by the same additions.
#include <cstdint>

#include "core/plane_grid.h"

// Fills the first multiple of 8 of the n pixels of `row` whose positions start at (x, y, z),
// every one strictly inside the buffer, and advances x, y, z past them; returns how many it
// filled (0 without AVX2, or when the buffer is beyond 32-bit offsets).
int TrilinearLanes(const PlaneGrid& g, uint8_t* row, int n, double& x, double& y, double& z);
int TrilinearLanes(const PlaneGrid& g, uint16_t* row, int n, double& x, double& y, double& z);
