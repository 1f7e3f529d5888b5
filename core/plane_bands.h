#pragma once
// Fills output rows of an oblique plane (see core/plane_grid.h). Bands of rows are independent,
// so any split of the rows over threads gives the same plane.
#include <cstdint>

#include "core/plane_grid.h"

// Rows [j0, j1) of out (grid.width pixels a row, grid.samplesPerVoxel samples a pixel), every
// pixel written: points outside the buffer give 0.
template <class T>
void SamplePlaneRows(const PlaneGrid& grid, T* out, int j0, int j1);

extern template void SamplePlaneRows<uint8_t>(const PlaneGrid&, uint8_t*, int, int);
extern template void SamplePlaneRows<uint16_t>(const PlaneGrid&, uint16_t*, int, int);
