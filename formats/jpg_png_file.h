#pragma once
// JPG and PNG files (and the TIFF variants the program's own TIFF reader leaves to a codec), read
// with libjpeg-turbo, libpng and libtiff, and written as 8-bit grey pictures. The calibration
// block travels as the EXIF user comment (item 37510): the whole block in JPG, the text
// "HU low high density" in PNG. Buffers are bottom-up. Every function returns 1 or 0; a failure
// stores the file functions' error code in `error` when one is given.
#include <cstdint>

#include "formats/PrivateImageBlock.h"
#include "platform/win_types.h"

// ReadJpgPng flags
constexpr int kJpgPngMirror = 1;
constexpr int kJpgPngReverseRows = 2;

// Size, depth and resolution (pixels per metre; the block's density when it has one). The block
// reads as low = high = -1 without an item of the program's kind; `blockPresent` is written only
// when the file has an item 37510.
int ReadJpgPngHeader(const char* fileName, BITMAPINFOHEADER* header, int* error,
                     PrivateImageBlock* block, int* blockPresent);

// Pixels of the whole picture or of the rectangle at `origin` of `size` (from the bottom-left),
// bottom-up, width x F bytes per row: F is 1 for grey-converted colour, else the picture's bytes
// per pixel, except that 32-bit colour pictures give 3 unless `greyMode` is negative. Grey
// samples (also 32-bit float ones) come back as stored, never taken for colour. Colour becomes grey
// when the file is calibrated or `greyMode` is not 0 (0 blue, 1 red, 2 green, 3 blue, 4 and 5
// weighted sums).
int ReadJpgPng(const char* fileName, void* destination, RGBQUAD* unusedPalette, const POINT* origin,
               const SIZE* size, int* error, int greyMode, int flags);

// ReadJpgPng's two steps after decoding, for a caller that checks the decoded picture before
// its pixels are written (and so decodes once): the bytes per pixel it writes for a grey mode,
// and the writing.
struct DecodedPicture;
int DecodedBytesPerPixel(const DecodedPicture& picture, int greyMode);
int ReadDecodedPicture(const DecodedPicture& picture, void* destination, const POINT* origin,
                       const SIZE* size, int* error, int greyMode, int flags);

// Writes 8-bit bottom-up rows as PNG (name ending in "png", any case) or JPG of `quality` (0 to
// 100). With `greyRamp` 0 the pixel values stand for the falling grey ramp. Pixel sizes are
// micrometres, or pixels per metre with `perMetre`.
int WriteJpgPng(const char* fileName, int quality, int greyRamp, const void* pixels, int width,
                int height, float pixelSizeX, float pixelSizeY, int* error,
                const PrivateImageBlock* block, int perMetre, int padded);

// Writes bottom-up rows of blue, green, red pixels (each row padded to 4 bytes, as a 24-bit
// bitmap holds them) as a colour JPG of `quality`; pixel sizes in micrometres.
int WriteColorJpg(const char* fileName, int quality, const void* pixels, int width, int height,
                  float pixelSizeX, float pixelSizeY, int* error);
