#pragma once
// The view's zoom walk: multiples of the step above it, finer steps of a tenth of it below.
#include <cstdint>

// A step below 1 would divide by zero; it counts as 1.
int32_t ZoomInPercent(int32_t zoom, int32_t step);
int32_t ZoomOutPercent(int32_t zoom, int32_t step);
