#pragma once
// The per-slice sample loops of the loader: block sums for down-sampling, their averages, the
// display window that maps 16-bit samples to 8 bits, and the high-byte histogram. Rows are
// `stride` bytes apart; colour rows hold blue, green, red per pixel, and every channel is summed
// over its own pixels.
#include <cstddef>
#include <cstdint>

// Adds the rx x ry blocks of `rows` x (columns * rx) source pixels to the sums, one per
// destination sample (columns * samples per row, `rows` rows). Pixels and rows beyond whole
// blocks are not read.
void AddBlockSums8(const uint8_t* source, size_t sourceStride, int32_t samples, int32_t rx,
                   int32_t ry, int32_t columns, int32_t rows, uint32_t* sums);
void AddBlockSums16(const uint8_t* source, size_t sourceStride, int32_t rx, int32_t ry,
                    int32_t columns, int32_t rows, uint32_t* sums);

// Each sum divided by `count` (integer division), shifted right by `shift`, into rows of
// `width` samples.
void StoreAverages8(const uint32_t* sums, uint32_t count, int32_t shift, int32_t width,
                    int32_t rows, uint8_t* destination, size_t destinationStride);
void StoreAverages16(const uint32_t* sums, uint32_t count, int32_t width, int32_t rows,
                     uint8_t* destination, size_t destinationStride);

// The table that maps a 16-bit sample to 8 bits through the display window: the high byte when
// the window is empty or exactly 0 to 65535, else 0 at or below the minimum, 255 at or above the
// maximum and (v - min) x (255 / (max - min)) truncated between.
bool WindowIsHighByte(float windowMin, float windowMax);
void MakeWindowTable(float windowMin, float windowMax, uint8_t* table /* 65536 */);
// The high byte of every sample: the window of the whole 16-bit range, without a table.
void HighBytes16To8(const uint8_t* source, size_t sourceStride, int32_t width, int32_t rows,
                    uint8_t* destination, size_t destinationStride);
void MapRows16To8(const uint8_t* source, size_t sourceStride, int32_t width, int32_t rows,
                  const uint8_t* table, uint8_t* destination, size_t destinationStride);

// Adds 1 to the entry of every 16-bit sample's high byte.
void CountHighBytes(const uint8_t* rows16, size_t stride, int32_t width, int32_t rows,
                    uint32_t* histogram);
