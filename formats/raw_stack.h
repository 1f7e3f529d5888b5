#pragma once
// Raw image stacks (".f4f"): a 256-byte header of 64 little-endian floats, then the images one
// after another from the byte position in word 7. The reconstruction writes them; Tarvel reads.
// File positions are 64-bit, so stacks beyond 4 GiB are read in full.
//
// Error codes (optional out-argument, written only on failure): -1 bad arguments, -2 memory,
// -3 any other exception, -4 invalid or corrupted file, 1 to 13 the cause of a failed file
// operation.
#include <cstdint>
#include <string>

#include "platform/win_types.h"

struct InterfileHeader;

// Indices of the header words; integer quantities are stored as floats.
enum RawStackWord : int {
    kRawInterfileMark = 1,  // 1331.0 in a header made from an Interfile header
    kRawImageCount = 2,
    kRawWidth = 3,
    kRawHeight = 4,
    kRawBitsPerPixel = 5,  // at least 8 and a multiple of 8
    kRawPixelType = 6,     // 0 unsigned integer, 1 signed integer, 2 long float, 3 short float
    kRawDataOffset = 7,    // byte position of the first image
    kRawPixelSizeX = 8,    // millimetres
    kRawPixelSizeY = 9,
    kRawSliceSpacing = 10,
    kRawScalingFactor = 11,
    kRawOffsetFactor = 12,
    kRawMinValue = 13,
    kRawMaxValue = 14,
    kRawProcessStatus = 15,  // 2 reconstructed, 1 otherwise
    kRawBlock784 = 16,       // byte positions of the optional blocks; 0 means none
    kRawBlock172 = 17,
    kRawBlock224 = 18,
};

struct RawStackHeader {
    float word[64];
};
static_assert(sizeof(RawStackHeader) == 256);

// Pixels per metre for a pixel size in millimetres: 1000 / size rounded to the nearest integer;
// 1000000 for sizes up to 1e-6 (and for sizes that are not numbers).
int32_t DensityFromPixelSize(float millimetres);

// The file's length in bytes, 0 on failure. Files of 2 GiB and more give INT32_MAX, so a
// length is never mistaken for a failure.
int32_t GetFileLength(const std::string& path, int* error = nullptr);

// Reads the header and, where a buffer is given and its position word is not 0, the optional
// blocks of 784, 172 and 224 bytes. `info` describes the images as a bitmap: width, height,
// plane count = number of images, bit count, pixel densities from the pixel sizes.
int ReadRawHeader(const std::string& path, RawStackHeader* header, uint8_t* block784,
                  uint8_t* block172, uint8_t* block224, int* error, BITMAPINFOHEADER* info);

// Reads `count` images from image `first` into `buffer` (images one after another, rows in file
// order), optionally cropped to `cropSize` pixels at `cropOrigin` (both or neither). The header is
// `header`, else the one made from `interfile`, else read from the file. `imagesInFile` receives
// the number of whole images after the data offset. `mirror` reverses each row, `flip` the rows
// of each image.
int ReadRawStack(const std::string& path, void* buffer, int first, int count,
                 const POINT* cropOrigin, const SIZE* cropSize, int* error,
                 const RawStackHeader* header, const InterfileHeader* interfile, int* imagesInFile,
                 uint8_t mirror, uint8_t flip);
