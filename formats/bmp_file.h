#pragma once
// Windows bitmap files, read and written without a graphics library, with the program's
// calibration block between the palette and the pixel rows. Buffers are bottom-up, 24-bit pixels
// blue, green, red. Every function returns 1 on success and 0 on failure with the file functions'
// error code in `error` when one is given.
#include <cstdint>
#include <memory>

#include "formats/PrivateImageBlock.h"
#include "platform/win_types.h"

// ReadBmp flags
constexpr int kBmpMirror = 1;       // reverse each row left to right
constexpr int kBmpReverseRows = 2;  // reverse the order of the rows

// Reads the header, the palette (up to 256 entries) and the calibration block. biClrUsed comes back
// as the effective number of palette entries. A missing or foreign block reads as low = high = 0.
int ReadBmpHeader(const char* fileName, BITMAPINFOHEADER* header, PrivateImageBlock* block,
                  RGBQUAD* palette, int* error);

// Reads the whole picture or the rectangle at `origin` of `size` into `destination`, rows of
// width x bytes-per-pixel bytes (rounded up to 4 with `pad`). 1-bit pixels become 0 and 255,
// 4-bit pixels one palette index per byte; 24-bit pixels become grey by RgbToGrey when
// `greyMode` is nonzero.
int ReadBmp(const char* fileName, void* destination, RGBQUAD* palette, const POINT* origin,
            const SIZE* size, int pad, int* error, int flags, int greyMode);

// Everything between the 14-byte file header and the pixel rows (header, palette, block);
// null on any failure.
std::unique_ptr<uint8_t[]> LoadDib(const char* fileName, uint32_t* length);

// Grey of one blue-green-red pixel: 1 red, 2 green, 3 blue, 4 and 5 weighted sums, else 0.
uint8_t RgbToGrey(const uint8_t* pixel, uint16_t mode);

// Writes packed rows (width x bytesPerPixel bytes each, bottom row first). Pixel sizes are in
// micrometres, or in pixels per metre with `perMetre`. Without a palette, `paletteEntries` grey
// entries are made (falling with `greyInvert`).
int SaveBmp(const char* fileName, const void* pixels, int width, int height, float pixelSizeX,
            float pixelSizeY, int paletteEntries, const RGBQUAD* palette, PrivateImageBlock* block,
            int* error, int flush, int greyInvert, uint8_t bytesPerPixel, int greyPalette,
            int perMetre);

// Writes rows already padded to 4 bytes with `info` (a header followed by biClrUsed palette
// entries). A block whose low differs from its high is stamped with the brand letters, its
// reserved bytes cleared, and written after the palette.
int WriteBmp(const char* fileName, const void* pixels, const BITMAPINFOHEADER* info,
             PrivateImageBlock* block, int* error, int flush, int greyInvert, int greyPalette);
