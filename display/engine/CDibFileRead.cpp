// Filling a display bitmap from an image file, and writing it as a BMP file. Grey data become
// 8-bit bitmaps over a grey ramp, 16-bit and floating-point data are mapped to 8 bits through a
// value range, colour stays 24-bit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "display/engine/CDib.h"
#include "formats/bmp_file.h"
#include "formats/dicom/dicom_reader.h"
#include "formats/failure_reasons.h"
#include "formats/jpg_png_file.h"
#include "formats/picture_codec.h"
#include "formats/pixel_conversions.h"
#include "formats/raw_stack.h"
#include "formats/tif_file.h"
#include "platform/ReplacingFile.h"
#include "platform/checked_size.h"

namespace {

constexpr int kGreyLuminance = 4;

// Formats twice: the first call has no buffer and only returns the length, the second fills a
// string of that size, so a long path is not cut. A null `a` becomes empty text, `b` must not be
// null, and a formatting error gives an empty string.
std::string Format(const char* format, const char* a, const char* b) {
    if (!a) a = "";
    const int n = std::snprintf(nullptr, 0, format, a, b);
    std::string text(static_cast<size_t>(std::max(n, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, a, b);
    return text;
}

// The format must take a %s for the reason and then a %d for the code; text past 255 characters is
// cut.
std::string FormatReason(const char* format, int code) {
    char text[256];
    std::snprintf(text, sizeof text, format, FailureReason(code), code);
    return text;
}

// A float from a reader as an int out-value, without undefined conversions.
int ToInt(float v) {
    // The negated comparison also catches NaN, which gives 0. Both limits are floats just inside
    // the int range, because casting a value beyond that range would be undefined.
    if (!(v > -2147483520.0f)) return v > 0 ? 2147483647 : std::isnan(v) ? 0 : -2147483647;
    return v < 2147483520.0f ? static_cast<int>(v) : 2147483647;
}

// A value mapped onto 0..255 through [lo, hi] (truncated); values that are not numbers give 0.
template <class T>
uint8_t MapToByte(T sample, float lo, float hi, float factor) {
    const float v = static_cast<float>(sample);
    if (v < lo) return 0;
    if (v > hi) return 255;
    const float mapped = (v - lo) * factor;
    // NaN fails each comparison, here and above, and so ends at 0 without reaching the cast. With
    // lo 0, hi 65535 and factor 255/65535, a sample of 32768 gives about 127.5 and is stored as
    // 127.
    return mapped >= 255.0f ? 255 : mapped > 0.0f ? static_cast<uint8_t>(mapped) : 0;
}

// Copies packed rows of a one-image buffer into the bitmap's padded rows through a mapping.
template <class T, class Map>
void MapRows(const T* source, int width, int height, uint8_t* bits, size_t pitch, Map map) {
    for (int r = 0; r < height; ++r) {
        // Source rows lie width samples apart, bitmap rows pitch bytes apart; padding bytes are
        // left as they were. The size_t casts keep the offsets of large images from overflowing
        // int.
        const T* in = source + static_cast<size_t>(r) * width;
        uint8_t* out = bits + static_cast<size_t>(r) * pitch;
        for (int x = 0; x < width; ++x) out[x] = map(in[x]);
    }
}

// Spreads rows read packed at the start of the bits to the bitmap's padded row length.
bool SpreadRows(uint8_t* bits, int height, size_t packed, size_t padded) {
    // Rows longer than the bitmap's cannot be spread; the callers treat this as a failed load.
    if (packed > padded) return false;
    if (packed == padded) return true;
    // RepackRows is given the height and row length as 16-bit values, so larger pictures take the
    // loop below.
    if (height <= 65535 && padded <= 65535)
        return RepackRows(bits, 0, static_cast<uint16_t>(height), static_cast<uint16_t>(padded),
                          static_cast<int>(packed), 1) != 0;
    // Runs from the last row down because rows move to higher addresses in the same buffer; going
    // up would overwrite rows not yet moved. With packed 5 and padded 8, row 2 moves from byte 10
    // to 16 before row 1 moves from 5 to 8. A row can overlap its own new place, hence memmove.
    for (int r = height - 1; r >= 0; --r) {
        std::memmove(bits + r * padded, bits + r * packed, packed);
        std::memset(bits + r * padded + packed, 0, padded - packed);
    }
    return true;
}

}  // namespace

// Opens the file twice: LoadDib supplies the header that sizes the bitmap, then ReadBmp fills the
// pixels. The old picture is released first, so every failure here leaves the bitmap empty.
int CDib::ReadBmpFile(const char* path, std::string& report) {
    Free();
    uint32_t length = 0;
    std::unique_ptr<uint8_t[]> block = LoadDib(path, &length);
    if (!block || length < sizeof(BITMAPINFOHEADER)) {
        report += "Failed reading BMP file header. \n";
        return 0;
    }
    BITMAPINFOHEADER info;
    // Copied out so that the struct is aligned whatever the block's address; the length check
    // above ensures that enough bytes are there.
    std::memcpy(&info, block.get(), sizeof info);
    const int fileBits = info.biBitCount;
    // 1- and 4-bit pixels arrive one a byte, and forced grey turns colour into one byte too.
    const bool oneByte = fileBits == 1 || fileBits == 4 || (fileBits == 24 && bForceGrey);
    // The two values of a 1-bit file arrive as 0 and 255: its ramp needs every grey.
    if (fileBits == 1 || fileBits == 24) info.biClrUsed = 0;
    if (!TakeHeader(info, oneByte ? 8 : fileBits)) {
        report += "Failed reading BMP file header. \n";
        return 0;
    }
    RGBQUAD palette[256] = {};
    int error = 0;
    if (!ReadBmp(path, bits.data(), fileBits == 1 ? nullptr : palette, nullptr, nullptr, 1, &error,
                 0, bForceGrey)) {
        report += FormatReason("Failed reading data: %s(error code %d)\n", error);
        Free();
        return 0;
    }
    RGBQUAD* table = ColorTable();
    if (table) {
        // In these two cases the pixel bytes are grey levels and not indexes into the file's
        // palette, so entry i must be grey i. Other indexed files keep their own colours.
        if (fileBits == 1 || (fileBits == 24 && bForceGrey)) {
            for (int i = 0; i < nColors; ++i)
                table[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        } else {
            std::copy(palette, palette + nColors, table);
        }
        // Taken only once the table is filled, so that both tables hold the same colours.
        originalTable.assign(table, table + nColors);
    }
    ResetContrast();
    return 1;
}

// Sizes the bitmap from the file header, then checks the decoded layout against it before any
// pixel is written. An unreadable header returns early and leaves the earlier picture in place;
// later failures leave the bitmap empty.
int CDib::LoadJpgPng(const char* path) {
    BITMAPINFOHEADER info{};
    PrivateImageBlock block{};
    int present = 0, error = 0;
    if (!ReadJpgPngHeader(path, &info, &error, &block, &present)) return 0;
    const bool grey = present || bForceGrey;
    info.biClrUsed = 0;
    if (!TakeHeader(info, grey ? 8 : info.biBitCount)) return 0;
    const int bitCount = GetHeader()->biBitCount;
    // The bitmap is 32-bit only when neither the private block nor forced grey asked for 8 bits,
    // so -1 never hides a request for grey. A private block takes precedence over the forced-grey
    // value.
    const int greyMode = bitCount == 32 ? -1 : present ? 1 : bForceGrey;
    DecodedPicture picture;
    // Zero means success here, unlike the readers around it.
    if (DecodePicture(path, true, picture) != 0) {
        Free();
        return 0;
    }
    const int written = DecodedBytesPerPixel(picture, greyMode);
    // Bytes the decoder writes per row, against the bytes the bitmap holds per row. A 24-bit
    // picture 5 pixels wide has 15 and 16, so SpreadRows has to open the gaps.
    const size_t packed = static_cast<size_t>(written) * info.biWidth;
    const size_t padded = GetBytesPerLine();
    // A decoder that would write more a row than the bitmap holds must not run.
    if (written < 1 || packed > padded ||
        !ReadDecodedPicture(picture, bits.data(), nullptr, nullptr, &error, greyMode, 0) ||
        !SpreadRows(bits.data(), info.biHeight, packed, padded)) {
        Free();
        return 0;
    }
    FinishGreyRamp();
    return 1;
}

// Files of 32 bits become 24-bit bitmaps unless grey is forced; all others become 8-bit. Samples
// of 16 bits do not fit the bitmap's bytes and go through a buffer of their own, while other
// depths are read straight into the bits.
int CDib::LoadTif(const char* path, int* high, int* low) {
    BITMAPINFOHEADER info{};
    int width = 0, height = 0, error = 0;
    if (!ReadTifHeader(path, 0, &width, &height, nullptr, nullptr, &info, nullptr, nullptr, &error,
                       nullptr, nullptr, nullptr))
        return 0;
    const int fileBits = info.biBitCount;
    info.biWidth = width;
    info.biHeight = height;
    info.biClrUsed = 0;
    if (!TakeHeader(info, fileBits == 32 && !bForceGrey ? 24 : 8)) return 0;
    const size_t padded = GetBytesPerLine();
    bool read = false;
    if (fileBits == 16) {
        size_t count = 0;
        std::vector<uint16_t> samples;
        // An overflowing product or a failed allocation leaves the samples empty, which the test
        // below turns into a failed read.
        if (CheckedMultiply(static_cast<size_t>(width), static_cast<size_t>(height), count)) {
            try {
                samples.resize(count);
            } catch (const std::bad_alloc&) {
                samples.clear();
            }
        }
        read = !samples.empty() && ReadTif(path, samples.data(), 2, width, height, nullptr, nullptr,
                                           nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr);
        if (read && (high || low)) {
            const auto [mn, mx] = std::minmax_element(samples.begin(), samples.end());
            // Leaves a fifth of headroom above the brightest sample: a maximum of 1000 gives 1200,
            // and a sample of 300 is then stored as 64 (63.75 rounded). The floor of 10 keeps a
            // nearly black picture from being stretched to white.
            int top =
                std::clamp(static_cast<int>(static_cast<float>(*mx) * 1.2f + 0.5f), 10, 65535);
            // A flat picture has no contrast to stretch, so it is shown on the full 16-bit range.
            if (*mn >= *mx) top = 65535;
            if (high) *high = top;
            if (low) *low = 0;
            const float factor = 255.0f / static_cast<float>(top);
            MapRows(samples.data(), width, height, bits.data(), padded, [top, factor](uint16_t s) {
                return s >= top ? uint8_t{255}
                                : static_cast<uint8_t>(factor * static_cast<float>(s) + 0.5f);
            });
        } else if (read) {
            // Without a requested range only the high byte is kept, whatever the brightest sample:
            // 300 becomes 1.
            MapRows(samples.data(), width, height, bits.data(), padded,
                    [](uint16_t s) { return uint8_t(s >> 8); });
        }
    } else {
        const int bytes = GetHeader()->biBitCount / 8;
        // A grey mode is needed only where a colour file goes into one byte a pixel; a forced-grey
        // value then wins over the luminance default.
        const int greyMode =
            fileBits > 23 && bytes == 1 ? (bForceGrey ? bForceGrey : kGreyLuminance) : 0;
        read = ReadTif(path, bits.data(), bytes, width, height, ColorTable(), nullptr, nullptr,
                       nullptr, &error, 0, greyMode, nullptr, 0, nullptr) &&
               SpreadRows(bits.data(), height, static_cast<size_t>(bytes) * width, padded);
    }
    if (!read) {
        Free();
        return 0;
    }
    FinishGreyRamp();
    return 1;
}

int CDib::ReadRawStackFile(const char* path, int imageIndex, std::string& report) {
    Free();
    // The sample vectors below report a failed allocation by throwing; the handler turns that into
    // a report line and an empty bitmap.
    try {
        RawStackHeader raw{};
        BITMAPINFOHEADER info{};
        int error = 0;
        if (!ReadRawHeader(path, &raw, nullptr, nullptr, nullptr, &error, &info)) {
            report += Format("Failed reading file header from %s: %s ", path, FailureReason(error));
            return 0;
        }
        const int bitsPerPixel = static_cast<int>(raw.word[kRawBitsPerPixel]);
        const int pixelType = static_cast<int>(raw.word[kRawPixelType]);
        info.biClrUsed = 0;
        if (!TakeHeader(info, 8)) {
            report += Format("Failed to read file %s: %s ", path, FailureReason(kErrorMemory));
            return 0;
        }
        const int width = info.biWidth, height = info.biHeight;
        const size_t pitch = GetBytesPerLine();
        const size_t count = static_cast<size_t>(width) * height;
        float lo = raw.word[kRawMinValue], hi = raw.word[kRawMaxValue];
        // Shared by the three depths. The buffer must hold one image of width x height samples of
        // the branch's type.
        auto readImage = [&](void* buffer) {
            if (ReadRawStack(path, buffer, imageIndex, 1, nullptr, nullptr, &error, &raw, nullptr,
                             nullptr, 0, 0))
                return true;
            report += Format("Failed to read file %s: %s ", path, FailureReason(error));
            return false;
        };
        bool read = false;
        if (bitsPerPixel == 8 && pixelType < 2) {
            std::vector<uint8_t> image(count);
            read = readImage(image.data());
            if (read)
                MapRows(image.data(), width, height, bits.data(), pitch,
                        [](uint8_t v) { return v; });
        } else if (bitsPerPixel == 16 && pixelType < 2) {
            std::vector<uint16_t> image(count);
            read = readImage(image.data());
            // Negated so that a NaN limit also falls back to the full range. An empty range would
            // make the factor below divide by zero.
            if (!(hi - lo >= 1e-6f)) {
                lo = 0;
                hi = 65535;
            }
            const float factor = 255.0f / (hi - lo);
            if (read)
                MapRows(image.data(), width, height, bits.data(), pitch,
                        [=](uint16_t v) { return MapToByte(v, lo, hi, factor); });
        } else if (bitsPerPixel == 32 && pixelType == 2) {
            std::vector<float> image(count);
            read = readImage(image.data());
            if (read && !(hi - lo >= 1e-6f)) {
                // Without a usable range in the header, the range comes from the samples; NaN
                // fails both comparisons and leaves it alone.
                float mn = 65535, mx = -65535;
                for (const float v : image) {
                    if (v < mn) mn = v;
                    if (v > mx) mx = v;
                }
                // A flat image gets a range one unit wide around its value instead of a zero
                // divisor: all samples at 7 give 6.5 to 7.5, a factor of 255 and a stored mid-grey
                // of 127.
                lo = mx - mn > 0.001f ? mn : mn - 0.5f;
                hi = mx - mn > 0.001f ? mx : mn + 0.5f;
            }
            const float factor = 255.0f / (hi - lo);
            if (read)
                MapRows(image.data(), width, height, bits.data(), pitch,
                        [=](float v) { return MapToByte(v, lo, hi, factor); });
        } else {
            // `read` stays false on this path, so the bitmap is released below.
            char text[512];
            std::snprintf(text, sizeof text, "Invalid file %s: BitsPerPixel=%d, PixelType=%d ",
                          path, bitsPerPixel, pixelType);
            report += text;
        }
        if (!read) {
            Free();
            return 0;
        }
    } catch (const std::exception&) {
        report += Format("Unknown exception caught while reading header from %s%s", path, "");
        Free();
        return 0;
    }
    FinishGreyRamp();
    return 1;
}

int CDib::ReadDicomFile(const char* path, int imageIndex, int* high, int* low,
                        std::string& report) {
    BITMAPINFOHEADER info{};
    float ratio = 0;
    int bitsStored = 0, error = 0;
    if (ReadDicomHeader(path, &info, &ratio, &bitsStored, &error) <= 0) return 0;
    const int fileBits = info.biBitCount;
    info.biClrUsed = 0;
    if (!TakeHeader(info, fileBits < 24 || bForceGrey ? 8 : fileBits)) return 0;
    float windowLow = 0, windowHigh = 0;
    // The reader gets the bitmap's own header and colour table, so the code below asks for the
    // depth and the table again. No grey ramp is laid over them, unlike in the other grey loads.
    if (!ReadDicom(path, bits.data(), GetHeader(), imageIndex, ColorTable(), 1, bForceGrey, &error,
                   &windowLow, &windowHigh, nullptr)) {
        report += FormatReason("Failed reading data: %s(error code %d)\n", error);
        Free();
        return 0;
    }
    // Puts the window of a picture reduced from 16 to 8 bits on the 16-bit scale. Scaling comes
    // before the conversion to int so that fractions count: 0.5 becomes 128, not 0.
    if (fileBits == 16 && GetHeader()->biBitCount == 8) {
        windowLow *= 256;
        windowHigh *= 256;
    }
    if (high) *high = ToInt(windowHigh);
    if (low) *low = ToInt(windowLow);
    if (const RGBQUAD* table = GetColorTable()) originalTable.assign(table, table + nColors);
    ResetContrast();
    return 1;
}

int CDib::SaveBmp(ReplacingFile& file) const {
    if (header.empty()) return 0;
    const uint32_t headerBytes = static_cast<uint32_t>(header.size());
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;  // "BM"
    // The header buffer already holds the info header and colour table back to back, so the pixels
    // start right after it. With 256 colours that is 14 + 40 + 1024 = 1078.
    fileHeader.bfOffBits = static_cast<uint32_t>(sizeof fileHeader) + headerBytes;
    fileHeader.bfSize = fileHeader.bfOffBits + nBitsSize;
    // iovec takes only non-const pointers, hence the casts; the buffers are the source of a write.
    const iovec pieces[] = {{&fileHeader, sizeof fileHeader},
                            {const_cast<uint8_t*>(header.data()), headerBytes},
                            {const_cast<uint8_t*>(bits.data()), nBitsSize}};
    // Without pixels the third piece is left out. Write gives 0 on success, which becomes 1 here.
    return file.Write(pieces, bits.empty() ? 2 : 3) == 0 ? 1 : 0;
}
