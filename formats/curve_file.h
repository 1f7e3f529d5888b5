#pragma once
// Curve files: blocks of up to 8 curves that share one X column, in the CSV layout (first line
// "Format,  CSV") or the tab layout ("CURVE\tXP\tY\t<curves>\t<rows>" block headers). Blocks
// follow one another in one file; readers pick one by its index from 0. Numbers are written
// and read in the C locale.
//
// Writers take the curves that are given (non-null) in the order 1 to 8 and number them Y1 to
// Yn without gaps; without X values the row index is written as X. They return 1 on success
// (also for fewer than 1 row, when nothing is written) and 0 on failure.
#include <cstdint>
#include <string>

int WriteCurveFile(const char* path, int newFile, int rows, const int32_t* x, const int32_t* y1,
                   const int32_t* y2, const int32_t* y3, const int32_t* y4, const int32_t* y5,
                   const int32_t* y6, const int32_t* y7, const int32_t* y8, const char* comment,
                   uint8_t csv);

// `decimals` (optional) holds one entry per curve written: 0 writes the value rounded half away
// from zero, 1 to 5 that many decimals, anything else six.
int WriteCurveFileF(const char* path, int newFile, int rows, const float* x, const float* y1,
                    const float* y2, const float* y3, const float* y4, const float* y5,
                    const float* y6, const float* y7, const float* y8, const char* comment,
                    uint8_t csv, const int* decimals);

// The description of block `block`: its numbers of rows and curves, its two factors (CSV only;
// 1.0 otherwise) and its comment (CSV only; left as it was for the tab layout). Every output is
// optional. Returns 1 when the block's description was found.
int ReadCurveFileF(const char* path, int* rows, int* curves, int block, float* factor1,
                   float* factor2, std::string* comment);

// The rows of block `block`: X values and the values of curves 1 to 8, each array optional and
// holding `capacity` values. A block of more rows than `capacity` is refused before anything is
// written. Returns 1 when every row was read.
int ReadCurveFile(const char* path, int block, int capacity, float* x, float* y1, float* y2,
                  float* y3, float* y4, float* y5, float* y6, float* y7, float* y8);
