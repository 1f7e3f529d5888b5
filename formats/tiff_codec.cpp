// TIFF variants that the program's own TIFF reader leaves aside (compressed, colour, tiled,
// scattered strips), decoded with libtiff. Grey and palette pictures keep their samples; the rest
// comes through libtiff's RGBA reader as blue, green, red (and alpha).
#include <algorithm>
#include <cstring>
#include <memory>
#include <tiffio.h>

#include "formats/failure_reasons.h"
#include "formats/picture_codec.h"

namespace {

int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;  // handled: libtiff prints nothing
}

struct CloseTiff {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, CloseTiff>;

double DotsPerInch(float resolution, uint16_t unit)
{
    if (!(resolution > 0))
        return kDefaultDotsPerInch;
    if (unit == RESUNIT_INCH)
        return resolution;
    if (unit == RESUNIT_CENTIMETER)
        return resolution * 2.54;
    return kDefaultDotsPerInch;
}

// Reads the samples of a one-channel picture as they are stored, strip by strip or tile by tile.
int ReadSamples(TIFF* tif, DecodedPicture& picture)
{
    uint8_t* out = picture.pixels.data();
    const size_t stride = picture.stride;
    const auto height = static_cast<uint32_t>(picture.height);
    if (!TIFFIsTiled(tif)) {
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::min(std::max<uint32_t>(rowsPerStrip, 1), height);
        for (uint32_t row = 0, strip = 0; row < height; row += rowsPerStrip, ++strip) {
            const tmsize_t bytes = static_cast<tmsize_t>(std::min(rowsPerStrip, height - row) * stride);
            if (TIFFReadEncodedStrip(tif, strip, out + row * stride, bytes) != bytes)
                return kErrorCorruptFile;
        }
        return 0;
    }
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    if (tileWidth == 0 || tileLength == 0 || tileBytes <= 0)
        return kErrorCorruptFile;
    std::unique_ptr<uint8_t[]> tile(new (std::nothrow) uint8_t[static_cast<size_t>(tileBytes)]);
    if (tile == nullptr)
        return kErrorMemory;
    const size_t pixelBytes = static_cast<size_t>(picture.bitsPerPixel / 8);
    const size_t tileRow = tileWidth * pixelBytes;
    for (uint32_t y = 0; y < height; y += tileLength) {
        for (uint32_t x = 0; x < static_cast<uint32_t>(picture.width); x += tileWidth) {
            if (TIFFReadTile(tif, tile.get(), x, y, 0, 0) != tileBytes)
                return kErrorCorruptFile;
            const size_t columns = std::min<size_t>(tileWidth, picture.width - x) * pixelBytes;
            for (uint32_t r = 0; r < tileLength && y + r < height; ++r)
                std::memcpy(out + (y + r) * stride + x * pixelBytes, tile.get() + r * tileRow, columns);
        }
    }
    return 0;
}

void InvertSamples(DecodedPicture& picture)
{
    const size_t count = picture.stride * static_cast<size_t>(picture.height);
    if (picture.bitsPerPixel == 8) {
        for (size_t i = 0; i < count; ++i)
            picture.pixels.data()[i] = static_cast<uint8_t>(255 - picture.pixels.data()[i]);
    } else if (picture.bitsPerPixel == 16) {
        auto* p = reinterpret_cast<uint16_t*>(picture.pixels.data());
        for (size_t i = 0; i < count / 2; ++i)
            p[i] = static_cast<uint16_t>(65535 - p[i]);
    }
}

// Everything else through libtiff's RGBA reader, top row first.
int ReadColour(TIFF* tif, DecodedPicture& picture, bool grey)
{
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    ScratchBuffer raster;
    if (!raster.Allocate(pixels * 4))
        return kErrorMemory;
    auto* rgba = reinterpret_cast<uint32_t*>(raster.data());
    if (!TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(picture.width),
                                   static_cast<uint32_t>(picture.height), rgba, ORIENTATION_TOPLEFT, 1))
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
        if (pixelBytes == 4)
            out[3] = static_cast<uint8_t>(TIFFGetA(p));
    }
    return 0;
}

}  // namespace

int DecodeTiff(const char* fileName, uint64_t fileBytes, bool withPixels, DecodedPicture& picture)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return kErrorMemory;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TiffHandle tif(TIFFOpenExt(fileName, "r", options));
    TIFFOpenOptionsFree(options);
    if (tif == nullptr)
        return kErrorCorruptFile;

    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, unit = RESUNIT_INCH;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    float xResolution = 0, yResolution = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xResolution);
    TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yResolution);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.dpiX = DotsPerInch(xResolution, unit);
    picture.dpiY = DotsPerInch(yResolution, unit);

    const bool greyKind = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool samplesAsStored = samples == 1 &&
                                 ((greyKind && (bits == 8 || bits == 16 || bits == 32)) ||
                                  (photometric == PHOTOMETRIC_PALETTE && bits == 8));
    const bool greyFromRgba = !samplesAsStored && samples == 1 && greyKind;
    if (samplesAsStored)
        picture.bitsPerPixel = bits;
    else if (greyFromRgba)
        picture.bitsPerPixel = 8;
    else
        picture.bitsPerPixel = extraCount > 0 ? 32 : 24;
    if (!withPixels)
        return 0;
    if (const int code = AllocatePicture(picture, fileBytes))
        return code;
    if (!samplesAsStored)
        return ReadColour(tif.get(), picture, greyFromRgba);
    if (const int code = ReadSamples(tif.get(), picture))
        return code;
    if (photometric == PHOTOMETRIC_MINISWHITE)
        InvertSamples(picture);
    return 0;
}
