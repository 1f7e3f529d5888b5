#pragma once
// The picture decoder and the encoders behind the JPG and PNG functions: libjpeg-turbo,
// libpng and libtiff, chosen by the file's first bytes. Decoded rows run top-down; colour pixels
// are blue, green, red (and alpha), grey samples of 16 and 32 bits in the machine's byte order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/ScratchBuffer.h"
#include "formats/exif_user_comment.h"

// Resolution reported for a picture that records none, as the desktop has always assumed.
constexpr double kDefaultDotsPerInch = 96.0;

struct DecodedPicture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 8 grey or palette index, 16 grey, 24 colour, 32 colour with alpha
    bool grey = false;     // one grey sample a pixel (32 bits: a float or a 32-bit number)
    // Decoded bytes that one byte of the file can stand for at most: no codec but zstd and LZMA
    // expands by more than 4096 (a full 12-bit LZW table gives about 2730 bytes per byte, Deflate
    // 1032, JPEG 512: one bit per 8 x 8 block).
    uint64_t mostExpansion = 4096;
    double dpiX = kDefaultDotsPerInch;
    double dpiY = kDefaultDotsPerInch;
    bool hasItem = false;  // the file carries an EXIF user comment
    PictureItem item;
    ScratchBuffer pixels;  // filled only when pixels were asked for
    size_t stride = 0;
};

// The whole file in memory, as every codec reads it. Returns 0 or the file functions' code.
int ReadPictureFile(const char* fileName, std::vector<uint8_t>& bytes);

// Decodes the header (and the pixels with `withPixels`) of a JPG, PNG or TIFF file. Returns 0, or
// -10 for another kind of file, -5 for a broken JPG, -4 for another broken file or a declared size
// that its data cannot hold, -2 when memory runs out, or the cause of a failed read.
int DecodePicture(const char* fileName, bool withPixels, DecodedPicture& picture);

// Codec parts of DecodePicture; `fileName` serves libtiff, which reads the file itself.
int DecodeJpeg(const std::vector<uint8_t>& file, bool withPixels, DecodedPicture& picture);
int DecodePng(const std::vector<uint8_t>& file, bool withPixels, DecodedPicture& picture);
int DecodeTiff(const char* fileName, uint64_t fileBytes, bool withPixels, DecodedPicture& picture);

// Takes the pixel block for `picture` (width, height and bits set) once its size is plausible for
// a file of `fileBytes` compressed bytes. Returns 0, -4 or -2.
int AllocatePicture(DecodedPicture& picture, uint64_t fileBytes);

// Writes top-down 8-bit grey rows (`rows[i]` is row i from the top) with the resolution and the
// item. PNG rows of a falling grey ramp are written as palette indices with that palette; JPG
// rows are written as the greys they stand for. Returns 0 or the file functions' code.
int EncodeGreyJpeg(const char* fileName, const uint8_t* const* rows, int width, int height,
                   bool fallingRamp, int quality, double dpiX, double dpiY,
                   const PictureItem& item);
int EncodeGreyPng(const char* fileName, const uint8_t* const* rows, int width, int height,
                  bool fallingRamp, double dpiX, double dpiY, const PictureItem& item);

// Writes top-down rows of blue, green, red pixels as a colour JPG without an item.
int EncodeColorJpeg(const char* fileName, const uint8_t* const* rows, int width, int height,
                    int quality, double dpiX, double dpiY);
