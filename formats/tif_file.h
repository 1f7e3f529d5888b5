#pragma once
// The program's TIFF files: single-channel 8-, 16- and 32-bit pictures with private tags for the
// calibration range (0xFF00, 0xFF01), a stored image shift (0xF001 to 0xF013) and the extra shift
// pair of listmode projections (0xF014 to 0xF016). Other TIFF variants (compressed, colour) are
// decoded through the JPG and PNG readers' picture decoder. Buffers are bottom-up. Every function
// returns 1 on success and 0 on failure with the file functions' error code in `error`.
#include <cstdint>

#include "formats/PrivateImageBlock.h"
#include "platform/win_types.h"

// A stored shift: whole pixels and their fractions, with two values that travel with them.
struct TifShiftRecord {
    int32_t rowShift;      // 0xF001
    int32_t columnShift;   // 0xF002
    float rowFraction;     // 0xF010
    float columnFraction;  // 0xF011
    float value12;         // 0xF012
    float value13;         // 0xF013, read as 100 when below 1
};
static_assert(sizeof(TifShiftRecord) == 24);

// The extra shift pair of listmode projections, in the third and fourth of six fields.
struct TifExtraShift {
    int32_t unused0;
    int32_t unused1;
    float rowShift;     // 0xF014
    float columnShift;  // 0xF015
    int32_t unused4;
    int32_t unused5;
};
static_assert(sizeof(TifExtraShift) == 24);

// ReadTif flags
constexpr int kTifMirror = 1;
constexpr int kTifReverseRows = 2;

// Writes bottom-up rows of 1, 2 or 4 bytes per pixel (taken at `sourcePitch`, or packed when it
// is 0 or less), top row first in the file. Pixel sizes are in micrometres. A colour map is
// written for 1 byte per pixel with a palette. `level` is not used.
int WriteTif(const char* fileName, const void* pixels, int bytesPerPixel, int width, int height,
             float pixelSizeX, float pixelSizeY, int paletteEntries, const RGBQUAD* palette,
             const PrivateImageBlock* block, const TifShiftRecord* shift, int* error,
             const uint16_t* shiftState, uint8_t rangeAsFloat, int sourcePitch, int level,
             const TifExtraShift* extraShift);

// Reads size, pixel sizes (micrometres; -1 when the file gives no resolution), the header, the
// calibration range, the stored shift (normalised), the shift state and the extra shift pair.
// Every output is optional; the second argument is not used.
int ReadTifHeader(const char* fileName, int unused, int* width, int* height, float* pixelSizeX,
                  float* pixelSizeY, BITMAPINFOHEADER* header, PrivateImageBlock* block,
                  TifShiftRecord* shift, int* error, uint16_t* shiftState, uint8_t* rangeIsFloat,
                  TifExtraShift* extraShift);

// Reports which shift tags a file carries (mode 1, the only mode): `presence` -1 none, 0 the whole
// shift, 1 its fractions, 2 the 0xF013 value; `extraPresent` 1 when the extra pair is there and
// not voided by 0xF016.
int ReadWriteTifPrivateTags(const char* fileName, TifShiftRecord* shift, int* error, int mode,
                            int level, int* presence, int* extraPresent, TifExtraShift* extraShift);

// Reads the pixels of the whole picture (width x height from the header) or of the rectangle at
// `origin` of `size` (counted from the bottom-left), moved by the stored shift (when `shift` is
// given), the extra pair (with `applyExtra`) and the caller's shift (column, row).
int ReadTif(const char* fileName, void* destination, int bytesPerPixel, int width, int height,
            RGBQUAD* palette, const POINT* origin, const SIZE* size, TifShiftRecord* shift,
            int* error, int flags, int greyMode, const float* callerShift, int applyExtra,
            TifExtraShift* extraShift);
