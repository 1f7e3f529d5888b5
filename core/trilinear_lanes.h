#pragma once
// Trilinear pixels of a row's stretch inside the buffer eight at a time, one per AVX2 lane,
// where the processor has AVX2: the same values as the per-pixel rule (core/trilinear_pixel.h)
// at the same positions.
#include <cstdint>

#include "core/plane_grid.h"

// Fills the first multiple of 8 of the n pixels of `row`, pixel k at (x, y, z) + k (ux, uy, uz)
// of the grid's steps, each coordinate one product and one sum rounded as doubles; every pixel
// lies strictly inside the buffer. Returns how many it filled (0 without AVX2, or when the
// buffer is beyond 32-bit offsets).
int TrilinearLanes(const PlaneGrid& g, uint8_t* row, int n, double x, double y, double z);
int TrilinearLanes(const PlaneGrid& g, uint16_t* row, int n, double x, double y, double z);
