#pragma once
// The row loops of the smoothing filters, vectorised. Each writes `count` output pixels of one
// row from a few working rows; the rows passed are already offset so that the window of output
// pixel x starts at column x of each. Every loop gives exactly the value of the filters'
// single-precision definition: the integer sums used stay below 2^24, where float accumulation
// is exact, or the float sum is accumulated in the defined order.
#include <cstdint>

// Largest sample for which a sum of samples with total weight `weight` is exact in a float.
constexpr uint32_t ExactSumLimit(uint32_t weight) { return ((1u << 24) - 1) / weight; }

// Column sums of the box window: adds row `add` and subtracts row `subtract` (may be null).
void BoxUpdateSums(const uint8_t* add, const uint8_t* subtract, uint32_t* sums, int columns);
void BoxUpdateSums(const uint16_t* add, const uint16_t* subtract, uint32_t* sums, int columns);
// Truncated quotient of d consecutive column sums by divisor.
void BoxMeanRow(const uint32_t* sums, int d, float divisor, uint8_t* out, int count);
void BoxMeanRow(const uint32_t* sums, int d, float divisor, uint16_t* out, int count);
// Truncated mean of d consecutive pixels along one row.
void BoxMeanAlongRow(const uint8_t* row, int d, uint8_t* out, int count, uint32_t* scratch);
void BoxMeanAlongRow(const uint16_t* row, int d, uint16_t* out, int count, uint32_t* scratch);

// 3 x 3 (1 2 1) and 5 x 5 Gaussian from 3 or 5 rows; scratch holds 3 x (count + 4) values.
// Gauss5Exact needs every sample <= ExactSumLimit(571), which 8-bit samples always are.
void Gauss3Row(const uint8_t* const* rows, uint8_t* out, int count, uint32_t* scratch);
void Gauss3Row(const uint16_t* const* rows, uint16_t* out, int count, uint32_t* scratch);
void Gauss5Exact(const uint8_t* const* rows, uint8_t* out, int count, uint32_t* scratch);
void Gauss5Exact(const uint16_t* const* rows, uint16_t* out, int count, uint32_t* scratch);
// The 5 x 5 Gaussian summed in float tap by tap in row-major order; scratch holds
// 5 x (count + 4) floats.
void Gauss5Float(const uint16_t* const* rows, uint16_t* out, int count, float* scratch);

// Median of the d x d window (d 3 or 5) from d rows.
void MedianRow(const uint8_t* const* rows, int d, uint8_t* out, int count);
void MedianRow(const uint16_t* const* rows, int d, uint16_t* out, int count);
