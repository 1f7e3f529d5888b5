/*
 * Reads and writes JPG and PNG pictures for callers that keep their pixels bottom row first, while
 * the codecs work from the top down. Reading decodes the whole picture, then copies an area of it,
 * converting colour to grey where asked, and flips the result last. Writing builds a table of row
 * pointers in reverse order and hands it to the encoder. Grey pictures also carry an item with the
 * calibration range and the exact density: text in a PNG, a tagged binary block in a JPG. The
 * header reader prefers that density to the one in the picture's own header.
 */
#include "formats/jpg_png_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/bmp_file.h"
#include "formats/failure_reasons.h"
#include "formats/picture_codec.h"
#include "formats/pixel_conversions.h"
#include "formats/pixel_density.h"

namespace {

constexpr uint16_t kItemAscii = 2;
constexpr uint16_t kItemUndefined = 7;
// The limit also fits the "%31s" in BlockOfItem, whose buffer has one more byte for the zero.
constexpr size_t kLongestText = 31;  // with its terminating zero

void SetError(int* error, int code) {
    if (error != nullptr) *error = code;
}

// The block that an item stands for; low = high = -1 when it is not of the program's kind.
PrivateImageBlock BlockOfItem(const PictureItem& item) {
    PrivateImageBlock block{};
    block.low = block.high = -1;
    if (item.type == kItemUndefined && item.value.size() == sizeof block) {
        PrivateImageBlock stored;
        std::memcpy(&stored, item.value.data(), sizeof stored);
        if (HasPrivateBlockTag(stored)) block = stored;
    } else if (item.type == kItemAscii) {
        const std::string text(item.value.begin(),
                               std::find(item.value.begin(), item.value.end(), uint8_t{0}));
        char word[kLongestText + 1] = {};
        int low = 0, high = 0, density = 0;
        const int fields = std::sscanf(text.c_str(), "%31s %d %d %d", word, &low, &high, &density);
        if (std::strcmp(word, "HU") == 0 && fields >= 3) {
            block.low = low;
            block.high = high;
            if (fields == 4) block.density = density;
        }
    }
    return block;
}

// Only the tagged binary block counts here; an HU text does not. The answer decides whether a
// colour picture is reduced to one byte per pixel.
bool IsCalibrated(const DecodedPicture& picture) {
    if (!picture.hasItem || picture.item.type != kItemUndefined ||
        picture.item.value.size() != sizeof(PrivateImageBlock))
        return false;
    PrivateImageBlock stored;
    std::memcpy(&stored, picture.item.value.data(), sizeof stored);
    return HasPrivateBlockTag(stored);
}

// An inch is 0.0254 m, and the half rounds: 96 dpi is 3779.5 per metre and becomes 3780. Values
// beyond the int32 range are held at its end, negative ones at 0.
int32_t PerMetreOfDpi(double dpi) {
    const double value = dpi / 0.0254 + 0.5;
    return value >= 2147483647.0 ? 2147483647 : value < 0 ? 0 : static_cast<int32_t>(value);
}

// Compares the last three letters without regard to case; the dot is not checked.
bool EndsWithPng(const char* fileName) {
    const size_t n = std::strlen(fileName);
    if (n < 3) return false;
    const char* e = fileName + n - 3;
    return std::tolower(static_cast<unsigned char>(e[0])) == 'p' &&
           std::tolower(static_cast<unsigned char>(e[1])) == 'n' &&
           std::tolower(static_cast<unsigned char>(e[2])) == 'g';
}

}  // namespace

int ReadJpgPngHeader(const char* fileName, BITMAPINFOHEADER* header, int* error,
                     PrivateImageBlock* block, int* blockPresent) {
    if (fileName == nullptr || header == nullptr) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    DecodedPicture picture;
    if (const int code = DecodePicture(fileName, false, picture)) {
        SetError(error, code);
        return 0;
    }
    PrivateImageBlock found{};
    found.low = found.high = -1;
    if (picture.hasItem) {
        found = BlockOfItem(picture.item);
        // Written only when the picture has an item; without one the caller's value stays, so it
        // should be set before the call.
        if (blockPresent != nullptr) *blockPresent = found.low == -1 && found.high == -1 ? 0 : 1;
    }
    if (block != nullptr) *block = found;

    *header = BITMAPINFOHEADER{};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biPlanes = 1;
    header->biBitCount = static_cast<uint16_t>(picture.bitsPerPixel);
    header->biWidth = picture.width;
    header->biHeight = picture.height;
    header->biXPelsPerMeter = PerMetreOfDpi(picture.dpiX);
    header->biYPelsPerMeter = PerMetreOfDpi(picture.dpiY);
    // The item's density is exact, while a JPG header holds whole dots per inch: 2000 per metre is
    // 50.8 dpi, stored as 51, which would come back as 2008. One figure is kept, so it serves both
    // directions.
    if (found.density >= 1) header->biXPelsPerMeter = header->biYPelsPerMeter = found.density;
    return 1;
}

int ReadJpgPng(const char* fileName, void* destination, RGBQUAD* /*unusedPalette*/,
               const POINT* origin, const SIZE* size, int* error, int greyMode, int flags) {
    SetError(error, kErrorNone);
    if (fileName == nullptr || destination == nullptr) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    DecodedPicture picture;
    if (const int code = DecodePicture(fileName, true, picture)) {
        SetError(error, code);
        return 0;
    }
    // The destination's size is not passed, so the caller must provide width x height x
    // DecodedBytesPerPixel bytes for the area it asks for.
    return ReadDecodedPicture(picture, destination, origin, size, error, greyMode, flags);
}

// One grey byte for converted colour, three for colour (also from four-channel pictures unless
// all four are asked for with a negative grey mode), else the picture's own bytes; grey samples
// keep theirs at every depth.
int DecodedBytesPerPixel(const DecodedPicture& picture, int greyMode) {
    // Without calibration, a 32-bit picture gives 4 bytes for grey mode -1, 3 for mode 0 and 1 for
    // mode 1. A 24-bit one gives 3 for mode 0 and 1 for any other. A calibrated colour picture
    // gives 1 in every mode.
    const int b = picture.bitsPerPixel;
    if (picture.grey) return b / 8;
    const bool allFour = b == 32 && greyMode < 0;
    const int g = allFour ? 0 : greyMode;
    if (b >= 24 && (IsCalibrated(picture) || g != 0)) return 1;
    return b == 32 && !allFour ? 3 : b / 8;
}

int ReadDecodedPicture(const DecodedPicture& picture, void* destination, const POINT* origin,
                       const SIZE* size, int* error, int greyMode, int flags) {
    const int b = picture.bitsPerPixel;
    // These two conditions must stay in step with DecodedBytesPerPixel: F is the step between
    // destination pixels, and the converting branch writes a single byte for each.
    const int g = b == 32 && greyMode < 0 ? 0 : greyMode;
    const bool convert = !picture.grey && b >= 24 && (IsCalibrated(picture) || g != 0);
    const auto F = static_cast<size_t>(DecodedBytesPerPixel(picture, greyMode));

    int64_t x0 = 0, y0 = 0, w = picture.width, h = picture.height;
    // An area needs both origin and size; if either is null the whole picture is read. The sums
    // are 64-bit, so large arguments cannot wrap round and pass the test.
    if (origin != nullptr && size != nullptr) {
        x0 = origin->x;
        y0 = origin->y;
        w = size->cx;
        h = size->cy;
        if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > picture.width ||
            y0 + h > picture.height) {
            SetError(error, kErrorBadArguments);
            return 0;
        }
    }

    // Destination row i is picture row y0 + i counted from the bottom.
    const size_t sourceBytes = static_cast<size_t>(b / 8);
    auto* out = static_cast<uint8_t*>(destination);
    for (int64_t i = 0; i < h; ++i) {
        // For a picture 100 rows high and y0 = 10, destination row 0 comes from stored row 100 - 1
        // - 10 = 89.
        const uint8_t* from = picture.pixels.data() +
                              static_cast<size_t>(picture.height - 1 - (y0 + i)) * picture.stride +
                              static_cast<size_t>(x0) * sourceBytes;
        // Destination rows follow each other without padding, unlike the source rows, which are
        // `stride` apart.
        uint8_t* to = out + static_cast<size_t>(i * w) * F;
        if (convert) {
            // Mode 0 gets here only for calibrated pictures, and then the first channel is taken
            // unchanged; other modes compute a grey from the colours.
            for (int64_t j = 0; j < w; ++j, from += sourceBytes)
                to[j] = g == 0 ? from[0] : RgbToGrey(from, static_cast<uint16_t>(g));
        } else if (F == sourceBytes) {
            std::memcpy(to, from, static_cast<size_t>(w) * F);
        } else {
            // Copies the first three of four bytes and so drops the fourth channel.
            for (int64_t j = 0; j < w; ++j, from += sourceBytes, to += F) std::memcpy(to, from, F);
        }
    }
    // Flipping comes after the copy, so the origin refers to the picture as stored and not to its
    // mirrored form.
    if (flags & (kJpgPngMirror | kJpgPngReverseRows))
        FlipImage(out, flags & kJpgPngMirror, flags & kJpgPngReverseRows, static_cast<int>(F),
                  static_cast<int>(w), static_cast<int>(h), static_cast<int>(w * F));
    return 1;
}

int WriteJpgPng(const char* fileName, int quality, int greyRamp, const void* pixels, int width,
                int height, float pixelSizeX, float pixelSizeY, int* error,
                const PrivateImageBlock* block, int perMetre, int padded) {
    // A negative quality is accepted and becomes 0 for a JPG; a value above 100 is refused for
    // both formats.
    if (fileName == nullptr || pixels == nullptr || width <= 0 || height <= 0 || quality > 100) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    const bool png = EndsWithPng(fileName);
    const int32_t perMetreX = PixelsPerMetre(pixelSizeX, perMetre != 0);
    const int32_t perMetreY = PixelsPerMetre(pixelSizeY, perMetre != 0);
    double dpiX = perMetreX * 0.0254, dpiY = perMetreY * 0.0254;
    // The density fields of a JPG header have 16 bits, so larger values are capped for that
    // format.
    if (!png) {
        dpiX = std::min(dpiX, 65535.0);
        dpiY = std::min(dpiY, 65535.0);
    }

    // Padded rows start at multiples of 4 bytes: a width of 5 takes 8.
    const size_t stride =
        padded ? (static_cast<size_t>(width) + 3) / 4 * 4 : static_cast<size_t>(width);
    std::vector<const uint8_t*> rows(static_cast<size_t>(height));
    // The last row in memory is the top of the picture, so it becomes rows[0]; with height 3 the
    // order is 2, 1, 0. No pixels are copied.
    for (int i = 0; i < height; ++i)
        rows[static_cast<size_t>(i)] =
            static_cast<const uint8_t*>(pixels) + (height - 1 - i) * stride;

    // Equal limits mean no calibration and are stored as 0 and 0. The item is written even then,
    // because it also carries the density.
    const bool calibrated = block != nullptr && block->low != block->high;
    const int32_t low = calibrated ? block->low : 0, high = calibrated ? block->high : 0;
    PictureItem item;
    if (png) {
        char text[64];
        std::snprintf(text, sizeof text, "HU %d %d %d", low, high, perMetreX);
        const size_t length = std::min(std::strlen(text) + 1, kLongestText);
        item.type = kItemAscii;
        item.value.assign(text, text + length);
        // If the text was cut to the limit, its last byte is a digit and not the terminating zero,
        // so the zero is put back.
        item.value.back() = 0;
    } else {
        PrivateImageBlock written{};
        std::memcpy(written.tag, kPrivateBlockTag, sizeof written.tag);
        written.low = low;
        written.high = high;
        written.density = perMetreX;
        item.type = kItemUndefined;
        item.value.resize(sizeof written);
        std::memcpy(item.value.data(), &written, sizeof written);
    }

    // A greyRamp of 0 asks for the falling ramp.
    const int code =
        png ? EncodeGreyPng(fileName, rows.data(), width, height, greyRamp == 0, dpiX, dpiY, item)
            : EncodeGreyJpeg(fileName, rows.data(), width, height, greyRamp == 0,
                             std::max(quality, 0), dpiX, dpiY, item);
    if (code != 0) {
        SetError(error, code);
        return 0;
    }
    return 1;
}

int WriteColorJpg(const char* fileName, int quality, const void* pixels, int width, int height,
                  float pixelSizeX, float pixelSizeY, int* error) {
    // Here a negative quality is an error, unlike in WriteJpgPng.
    if (fileName == nullptr || pixels == nullptr || width <= 0 || height <= 0 || quality < 0 ||
        quality > 100) {
        SetError(error, kErrorBadArguments);
        return 0;
    }
    const double dpiX = std::min(PixelsPerMetre(pixelSizeX, false) * 0.0254, 65535.0);
    const double dpiY = std::min(PixelsPerMetre(pixelSizeY, false) * 0.0254, 65535.0);
    // Colour rows are taken as padded, with no switch for it: width 5 has 15 bytes of colour and a
    // stride of 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<const uint8_t*> rows(static_cast<size_t>(height));
    for (int i = 0; i < height; ++i)
        rows[static_cast<size_t>(i)] =
            static_cast<const uint8_t*>(pixels) + static_cast<size_t>(height - 1 - i) * stride;
    const int code = EncodeColorJpeg(fileName, rows.data(), width, height, quality, dpiX, dpiY);
    if (code != 0) {
        SetError(error, code);
        return 0;
    }
    return 1;
}
