#pragma once
// Small pixel routines the image-file readers and their callers share. Buffers are plain rows:
// a width in pixels, a number of rows, bytes per pixel and a row pitch in bytes.
// CImg::RescaleWindow (core/CImg.h) is defined here too.
#include <cstdint>

#include "core/CImg.h"

// Reverses each row left to right (mirror) and/or the order of the rows, in place. Bytes of a row
// past width x bytesPerPixel stay as they were. Arguments that would reach outside the rows
// (a negative size, or width x bytesPerPixel beyond the pitch) leave the buffer untouched.
void FlipImage(void* buffer, int mirror, int reverseRows, int bytesPerPixel, int width, int height,
               int pitch);

// Expands rows of packedPitch bytes to paddedPitch bytes (zero padding) or compacts them back,
// in place; the buffer holds rows x paddedPitch bytes. Returns 1, or 0 when memory runs out or
// the packed pitch is negative or longer than the padded one.
int RepackRows(void* buffer, int ignored, uint16_t rows, uint16_t paddedPitch, int packedPitch,
               uint8_t expand);

// Maps floats low..high onto 0..65535 (rounded) and adds every value to *sum when given. Returns
// 0, or 2 without writing when the window is narrower than 1e-6 (or not a number).
int FloatToUShort(const float* source, uint16_t* destination, int width, int rows, float high,
                  float low, float* sum);

// The largest and smallest of width x rows floats, and the column and row of the first largest.
// Returns 0; with no values nothing is written.
int FindMinMax(const float* data, int width, int rows, float* maximum, float* minimum,
               int* maxColumn, int* maxRow);
