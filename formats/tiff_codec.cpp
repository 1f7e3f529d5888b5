// TIFF variants that the program's own TIFF reader leaves aside (compressed, colour, tiled,
// scattered strips, depths other than 8, 16 and 32 bits), decoded with libtiff. Grey and palette
// pictures keep their samples (grey of 9 to 15 bits widened to 16-bit numbers); the rest comes
// through libtiff's RGBA reader as blue, green, red (and alpha), or as 8-bit grey from grey
// pictures of 1 to 7 bits.
#include <algorithm>
#include <cstring>
#include <memory>
#include <tiffio.h>

#include "formats/failure_reasons.h"
#include "formats/picture_codec.h"

namespace {

int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // handled: libtiff prints nothing
}

struct CloseTiff {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, CloseTiff>;

double DotsPerInch(float resolution, uint16_t unit) {
    if (!(resolution > 0)) return kDefaultDotsPerInch;
    if (unit == RESUNIT_INCH) return resolution;
    if (unit == RESUNIT_CENTIMETER) return resolution * 2.54;
    return kDefaultDotsPerInch;
}

// Rows of each strip but the last, at least 1 and at most the picture's height.
uint32_t RowsPerStrip(TIFF* tif, uint32_t height) {
    uint32_t rows = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    return std::min(std::max<uint32_t>(rows, 1), height);
}

// Reads the samples of a one-channel picture as they are stored, strip by strip or tile by tile.
int ReadSamples(TIFF* tif, DecodedPicture& picture) {
    uint8_t* out = picture.pixels.data();
    const size_t stride = picture.stride;
    const auto height = static_cast<uint32_t>(picture.height);
    if (!TIFFIsTiled(tif)) {
        const uint32_t rowsPerStrip = RowsPerStrip(tif, height);
        for (uint32_t row = 0, strip = 0; row < height; row += rowsPerStrip, ++strip) {
            const tmsize_t bytes =
                static_cast<tmsize_t>(std::min(rowsPerStrip, height - row) * stride);
            if (TIFFReadEncodedStrip(tif, strip, out + row * stride, bytes) != bytes)
                return kErrorCorruptFile;
        }
        return 0;
    }
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    if (tileWidth == 0 || tileLength == 0 || tileBytes <= 0) return kErrorCorruptFile;
    std::unique_ptr<uint8_t[]> tile(new (std::nothrow) uint8_t[static_cast<size_t>(tileBytes)]);
    if (tile == nullptr) return kErrorMemory;
    const size_t pixelBytes = static_cast<size_t>(picture.bitsPerPixel / 8);
    const size_t tileRow = tileWidth * pixelBytes;
    for (uint32_t y = 0; y < height; y += tileLength) {
        for (uint32_t x = 0; x < static_cast<uint32_t>(picture.width); x += tileWidth) {
            if (TIFFReadTile(tif, tile.get(), x, y, 0, 0) != tileBytes) return kErrorCorruptFile;
            const size_t columns = std::min<size_t>(tileWidth, picture.width - x) * pixelBytes;
            for (uint32_t r = 0; r < tileLength && y + r < height; ++r)
                std::memcpy(out + (y + r) * stride + x * pixelBytes, tile.get() + r * tileRow,
                            columns);
        }
    }
    return 0;
}

// Grey samples of `bits` (9 to 15) packed from the high bit, rows starting on whole bytes, read
// strip by strip and widened to 16-bit numbers.
int ReadPackedSamples(TIFF* tif, DecodedPicture& picture, unsigned bits) {
    if (TIFFIsTiled(tif)) return kErrorFileType;
    const tmsize_t stripBytes = TIFFStripSize(tif);
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    if (stripBytes <= 0 || rowBytes <= 0) return kErrorCorruptFile;
    ScratchBuffer strip;
    if (!strip.Allocate(static_cast<size_t>(stripBytes))) return kErrorMemory;
    const auto height = static_cast<uint32_t>(picture.height);
    const auto width = static_cast<uint32_t>(picture.width);
    const uint32_t rowsPerStrip = RowsPerStrip(tif, height);
    const uint32_t mask = (1u << bits) - 1;
    for (uint32_t row = 0, index = 0; row < height; row += rowsPerStrip, ++index) {
        const uint32_t rows = std::min(rowsPerStrip, height - row);
        if (TIFFReadEncodedStrip(tif, index, strip.data(), rows * rowBytes) != rows * rowBytes)
            return kErrorCorruptFile;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* from = strip.data() + r * rowBytes;
            auto* to =
                reinterpret_cast<uint16_t*>(picture.pixels.data() + (row + r) * picture.stride);
            uint32_t held = 0;
            unsigned count = 0;
            for (uint32_t x = 0; x < width; ++x) {
                while (count < bits) {
                    held = (held << 8) | *from++;
                    count += 8;
                }
                count -= bits;
                to[x] = static_cast<uint16_t>((held >> count) & mask);
            }
        }
    }
    return 0;
}

void InvertSamples(DecodedPicture& picture, unsigned bits) {
    const size_t count = picture.stride * static_cast<size_t>(picture.height);
    if (picture.bitsPerPixel == 8) {
        for (size_t i = 0; i < count; ++i)
            picture.pixels.data()[i] = static_cast<uint8_t>(255 - picture.pixels.data()[i]);
    } else if (picture.bitsPerPixel == 16) {
        const auto white = static_cast<uint16_t>((1u << bits) - 1);
        auto* p = reinterpret_cast<uint16_t*>(picture.pixels.data());
        for (size_t i = 0; i < count / 2; ++i) p[i] = static_cast<uint16_t>(white - p[i]);
    }
}

// Decoded bytes that one byte of data compressed with `scheme` can stand for. zstd writes up to
// 128 KiB of one value as a 4-byte block; LZMA's cheapest code, a repeated 273-byte match, takes
// some 14 decisions of at least 0.022 bits, about 7100 bytes per byte.
uint64_t SchemeExpansion(uint16_t scheme) {
    if (scheme == COMPRESSION_ZSTD) return 32768;
    if (scheme == COMPRESSION_LZMA) return 8192;
    return 4096;
}

// Everything else through libtiff's RGBA reader, top row first.
int ReadColour(TIFF* tif, DecodedPicture& picture, bool grey) {
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    ScratchBuffer raster;
    if (!raster.Allocate(pixels * 4)) return kErrorMemory;
    auto* rgba = reinterpret_cast<uint32_t*>(raster.data());
    if (!TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(picture.width),
                                   static_cast<uint32_t>(picture.height), rgba, ORIENTATION_TOPLEFT,
                                   1))
        return kErrorCorruptFile;
    const size_t pixelBytes = static_cast<size_t>(picture.bitsPerPixel / 8);
    uint8_t* out = picture.pixels.data();
    for (size_t i = 0; i < pixels; ++i, out += pixelBytes) {
        const uint32_t p = rgba[i];
        if (grey) {
            out[0] = static_cast<uint8_t>(TIFFGetR(p));
            continue;
        }
        out[0] = static_cast<uint8_t>(TIFFGetB(p));
        out[1] = static_cast<uint8_t>(TIFFGetG(p));
        out[2] = static_cast<uint8_t>(TIFFGetR(p));
        if (pixelBytes == 4) out[3] = static_cast<uint8_t>(TIFFGetA(p));
    }
    return 0;
}

}  // namespace

int DecodeTiff(const char* fileName, uint64_t fileBytes, bool withPixels, DecodedPicture& picture) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return kErrorMemory;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TiffHandle tif(TIFFOpenExt(fileName, "r", options));
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) return kErrorCorruptFile;

    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, unit = RESUNIT_INCH;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    float xResolution = 0, yResolution = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xResolution);
    TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yResolution);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.dpiX = DotsPerInch(xResolution, unit);
    picture.dpiY = DotsPerInch(yResolution, unit);

    const bool greyKind = samples == 1 && (photometric == PHOTOMETRIC_MINISBLACK ||
                                           photometric == PHOTOMETRIC_MINISWHITE);
    const bool samplesAsStored = (greyKind && (bits == 8 || bits == 16 || bits == 32)) ||
                                 (samples == 1 && photometric == PHOTOMETRIC_PALETTE && bits == 8);
    const bool packed = greyKind && bits > 8 && bits < 16;
    picture.grey = greyKind;
    if (samplesAsStored)
        picture.bitsPerPixel = bits;
    else if (packed)
        picture.bitsPerPixel = 16;
    else if (greyKind)
        picture.bitsPerPixel = 8;
    else
        picture.bitsPerPixel = extraCount > 0 ? 32 : 24;
    // Widened samples take more room than the codec's output.
    const unsigned storedBits = std::max(1u, unsigned{bits} * samples);
    picture.mostExpansion = SchemeExpansion(compression) *
                            std::max(1u, (picture.bitsPerPixel + storedBits - 1) / storedBits);
    if (!withPixels) return 0;
    if (const int code = AllocatePicture(picture, fileBytes)) return code;
    if (!samplesAsStored && !packed) return ReadColour(tif.get(), picture, greyKind);
    if (const int code =
            packed ? ReadPackedSamples(tif.get(), picture, bits) : ReadSamples(tif.get(), picture))
        return code;
    if (photometric == PHOTOMETRIC_MINISWHITE)
        InvertSamples(picture, packed ? bits : picture.bitsPerPixel);
    return 0;
}
