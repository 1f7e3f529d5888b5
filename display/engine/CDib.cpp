/*
 * Keeps a bitmap as one block holding the header and colour table, plus a separate block of padded
 * pixel rows. Create and TakeHeader build both blocks from a size and bit depth, and both fall
 * back to the empty state through Free when the size is unusable or memory runs out. Colour table
 * changes go through SetColorTable, which maps a window and scheme, or SetPalette, which copies a
 * given table. The revision counter rises with each call that may change the bitmap, including a
 * request for a writable pointer. The RGB copies read the stored rows and colour table without
 * changing either.
 */
#include "display/engine/CDib.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr uint32_t kHeaderSize = sizeof(BITMAPINFOHEADER);

// Bytes of one pixel row padded to 4 bytes, as a DIB stores it.
uint64_t PaddedRowBytes(int64_t width, int64_t bitCount) {
    // Five 24-bit pixels take 120 bits: (120 + 31) / 32 * 4 gives 16 bytes for 15 bytes of colour.
    return (bitCount * width + 31) / 32 * 4;
}

int32_t PixelsPerMetre(float sizeMm) {
    const double ppm = 1000.0 / sizeMm + 0.5;
    // Clamped before the cast, because a tiny pixel size would give a value that does not fit in
    // an int32_t.
    return ppm >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ppm);
}

}  // namespace

const BITMAPINFOHEADER* CDib::GetHeader() const {
    return header.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(header.data());
}

// The writable pointer counts as a change even if nothing is written through it, so readers should
// use the const overload. Either pointer goes stale when the header block is resized.
BITMAPINFOHEADER* CDib::GetHeader() {
    ++revision;
    return header.empty() ? nullptr : reinterpret_cast<BITMAPINFOHEADER*>(header.data());
}

const RGBQUAD* CDib::GetColorTable() const {
    return nColors > 0 && !header.empty()
               ? reinterpret_cast<const RGBQUAD*>(header.data() + kHeaderSize)
               : nullptr;
}

RGBQUAD* CDib::ColorTable() {
    ++revision;
    return const_cast<RGBQUAD*>(std::as_const(*this).GetColorTable());
}

void CDib::ResetContrast() {
    // For 256 colours this gives 127 and 383.
    nContrastLow = nColors / 2 - 1;
    nContrastHigh = nColors / 2 + nColors - 1;
}

// The stored window, gamma and custom colours are not reset here, so a later SetColorTable can
// still fall back on them.
void CDib::Free() {
    ++revision;
    header.clear();
    header.shrink_to_fit();
    bits.clear();
    bits.shrink_to_fit();
    originalTable.clear();
    nBitsSize = 0;
    nColors = 0;
    nContrastLow = 0;
    nContrastHigh = 0;
    nScheme = 0;
    bLinear = 0;
}

void CDib::UpdateColorCount(int32_t bitCount) {
    ++revision;
    const BITMAPINFOHEADER* h = GetHeader();
    // A count stated in the header wins over the one implied by the bit depth. Without a header,
    // as in Create after its Free, the depth alone decides; a depth not listed below leaves the
    // count as it was.
    if (h && h->biClrUsed != 0) {
        nColors = static_cast<int32_t>(h->biClrUsed);
        return;
    }
    switch (bitCount) {
    case 1:
        nColors = 2;
        break;
    case 4:
        nColors = 16;
        break;
    case 8:
        nColors = 256;
        break;
    case 16:
    case 24:
    case 32:
        nColors = 0;
        break;
    default:
        break;
    }
}

void CDib::Create(SIZE size, int32_t bitCount, ColorScheme scheme, int32_t windowLow,
                  int32_t windowHigh, int32_t contrastLow, int32_t contrastHigh,
                  int32_t gammaPercent, int32_t linear, const uint8_t* custom) {
    // A bitmap of the same byte size keeps its pixel block: fresh pages cost a fault each, which
    // for a display-sized bitmap redrawn at every step is milliseconds.
    std::vector<uint8_t> kept;
    const uint64_t imageBytes =
        size.cx < 1 || size.cy < 1 || bitCount < 1
            ? 0
            : PaddedRowBytes(size.cx, bitCount) * static_cast<uint64_t>(size.cy);
    // The block must be moved out before Free, which would release it.
    if (imageBytes > 0 && bits.size() == imageBytes) kept.swap(bits);
    Free();
    // The limit is that of nBitsSize, which holds 32 bits. The bitmap is left empty.
    if (imageBytes == 0 || imageBytes > UINT32_MAX) return;
    UpdateColorCount(bitCount);
    try {
        header.assign(kHeaderSize + sizeof(RGBQUAD) * nColors, 0);
        if (kept.empty()) {
            bits.assign(imageBytes, 0);
        } else {
            // The reused block still holds the previous picture, and a created bitmap starts with
            // zeroed pixels.
            std::fill(kept.begin(), kept.end(), uint8_t(0));
            bits.swap(kept);
        }
    } catch (const std::bad_alloc&) {
        Free();
        return;
    }
    BITMAPINFOHEADER* h = GetHeader();
    h->biSize = kHeaderSize;
    h->biWidth = size.cx;
    h->biHeight = size.cy;
    h->biPlanes = 1;
    h->biBitCount = static_cast<uint16_t>(bitCount);
    h->biCompression = BI_RGB;
    h->biClrUsed = h->biClrImportant = static_cast<uint32_t>(nColors);
    nBitsSize = static_cast<uint32_t>(imageBytes);
    bLinear = linear;
    nScheme = scheme;
    nContrastLow = contrastLow < 0 ? nColors / 2 - 1 : contrastLow;
    nContrastHigh = contrastHigh < 0 ? nColors / 2 + nColors - 1 : contrastHigh;
    SetColorTable(windowLow, windowHigh, scheme, gammaPercent, custom);
    // The snapshot is taken after the table is filled, so it holds the colours the bitmap starts
    // with.
    if (const RGBQUAD* table = GetColorTable()) originalTable.assign(table, table + nColors);
}

int CDib::SetColorTable(int32_t low, int32_t high, ColorScheme scheme, int32_t gammaPercent,
                        const uint8_t* custom) {
    ++revision;
    // Only a window that passes this test is stored. One such as 100 to 300 is not stored, yet
    // still serves for this one fill, since low is below high.
    const bool windowValid = low < high && high < 256;
    if (windowValid) {
        nWindowLow = low;
        nWindowHigh = high;
        // Without a colour table, storing the window is all there is to do, and that counts as
        // success.
        if (nColors == 0) return 1;
    }
    if (nColors == 0 || !GetHeader()) return 0;
    if (scheme > kSchemeKeep)
        nScheme = scheme;
    else
        scheme = nScheme;
    // A percentage outside 1 to 99 keeps the current exponent, so callers pass 0 to leave gamma
    // alone.
    if (gammaPercent >= 1 && gammaPercent <= 99) fGamma = GammaExponentFromPercent(gammaPercent);
    if (custom && (scheme == 18 || scheme == 19))
        std::memcpy(customColor, custom, sizeof customColor);
    // Negative schemes start from the default contrast, replacing limits set before the call,
    // including those Create has just stored.
    if (scheme < 0) ResetContrast();
    RGBQUAD* table = ColorTable();
    if (nColors == 2) {
        table[0] = {0, 0, 0, 0};
        table[1] = {255, 255, 255, 0};
        return 1;
    }
    // An empty or reversed window cannot be mapped; the stored window stands in for it.
    if (low >= high) {
        low = nWindowLow;
        high = nWindowHigh;
    }
    const ColorTableParams params{low,          high,          scheme,
                                  nContrastLow, nContrastHigh, fGamma,
                                  bLinear != 0, customColor,   GetOriginalTable()};
    FillColorTable(table, nColors, params);
    return 1;
}

int CDib::SetPalette(int32_t count, const RGBQUAD* table) {
    ++revision;
    if (header.empty() || (!table && count != 0)) return 0;
    // Only these three sizes can change the bitmap's own count. Any other count, say 100 for a
    // 256-colour bitmap, overwrites the first 100 entries and leaves the rest.
    if (count != nColors && (count == 2 || count == 16 || count == 256)) {
        header.resize(kHeaderSize + sizeof(RGBQUAD) * count, 0);
        // Fetched after the resize, which may have moved the block.
        BITMAPINFOHEADER* h = GetHeader();
        h->biClrUsed = h->biClrImportant = static_cast<uint32_t>(count);
        nColors = count;
        originalTable.assign(count, RGBQUAD{0, 0, 0, 0});
    }
    if (nColors == 0) return 0;
    // Never read past the caller's table, whatever the bitmap's own count is.
    const int32_t copied = std::min(count, nColors);
    if (copied > 0) {
        std::copy(table, table + copied, ColorTable());
        // The original table follows the new entries, so later mappings based on it start from
        // this palette.
        originalTable.resize(nColors);
        std::copy(table, table + copied, originalTable.begin());
    }
    return 1;
}

uint32_t CDib::GetBytesPerLine() const {
    const BITMAPINFOHEADER* h = GetHeader();
    // The division is exact, because the block size was computed as padded row bytes times height.
    return h && nBitsSize ? nBitsSize / static_cast<uint32_t>(h->biHeight) : 0;
}

SIZE CDib::GetDimensions(bool bytes) const {
    const BITMAPINFOHEADER* h = GetHeader();
    if (!h) return {0, 0};
    return {bytes ? static_cast<int32_t>(GetBytesPerLine()) : h->biWidth, h->biHeight};
}

void CDib::SetResolution(float pixelWidthMm, float pixelHeightMm) {
    BITMAPINFOHEADER* h = GetHeader();
    if (!h) return;
    if (pixelWidthMm > 0) h->biXPelsPerMeter = PixelsPerMetre(pixelWidthMm);
    if (pixelHeightMm > 0) h->biYPelsPerMeter = PixelsPerMetre(pixelHeightMm);
}

// Returns the output width in pixels, rounded up to a multiple of 4, or 0 when the bitmap cannot
// be copied as RGB. An 8-bit row has one byte a pixel, so its padded byte count already is that
// width: 5 pixels give 8 in both branches.
int32_t CDib::RgbRowWidth() const {
    const BITMAPINFOHEADER* h = GetHeader();
    if (!h || bits.empty() || (h->biBitCount != 8 && h->biBitCount != 24)) return 0;
    if (h->biBitCount == 8)
        return GetColorTable() != nullptr ? static_cast<int32_t>(GetBytesPerLine()) : 0;
    return (h->biWidth + 3) / 4 * 4;
}

namespace {

template <int BytesPerPixel>
void BgrRowToRgb(const uint8_t* src, int32_t width, int32_t outWidth, uint8_t* out) {
    int32_t x = 0;
    if constexpr (BytesPerPixel == 4) {
        // A whole word a pixel, each but the last read with the next pixel's blue byte.
        for (; x + 1 < width; ++x, src += 3, out += 4) {
            uint32_t bgr;
            std::memcpy(&bgr, src, 4);
            // Swaps red and blue in the little-endian word: blue 1, green 2, red 3 reads as
            // 0x030201 in the low bytes and becomes 0xFF010203, stored as 3, 2, 1, 255.
            const uint32_t rgba = ((bgr >> 16) & 0xFFu) | (bgr & 0xFF00u) |
                                  ((bgr & 0xFFu) << 16) | 0xFF000000u;
            std::memcpy(out, &rgba, 4);
        }
    }
    // Handles the one pixel left over from the word loop, or the whole row when the output has
    // three bytes a pixel.
    for (; x < width; ++x, src += 3, out += BytesPerPixel) {
        out[0] = src[2];
        out[1] = src[1];
        out[2] = src[0];
        if constexpr (BytesPerPixel == 4) out[3] = 255;
    }
    // Columns added by the rounding are filled with black.
    for (int32_t x = width; x < outWidth; ++x, out += BytesPerPixel) {
        out[0] = out[1] = out[2] = 0;
        if constexpr (BytesPerPixel == 4) out[3] = 255;
    }
}

template <int BytesPerPixel>
void IndexRowToRgb(const uint8_t* src, const RGBQUAD* table, int32_t colours, int32_t outWidth,
                   uint8_t* out) {
    for (int32_t x = 0; x < outWidth; ++x, out += BytesPerPixel) {
        // An index beyond a short table takes its last entry instead of reading past the end.
        const RGBQUAD& q = table[std::min<int32_t>(src[x], colours - 1)];
        out[0] = q.rgbRed;
        out[1] = q.rgbGreen;
        out[2] = q.rgbBlue;
        if constexpr (BytesPerPixel == 4) out[3] = 255;
    }
}

}  // namespace

// The caller must have checked that RgbRowWidth is not 0 and that row is below the height, and out
// needs room for that width times bytesPerPixel. Rows are counted in stored order, with no
// vertical flip.
void CDib::CopyRowRgb(int32_t row, uint8_t* out, int bytesPerPixel) const {
    const BITMAPINFOHEADER* h = GetHeader();
    const uint8_t* src = bits.data() + static_cast<size_t>(row) * GetBytesPerLine();
    const int32_t outWidth = RgbRowWidth();
    if (h->biBitCount == 24) {
        if (bytesPerPixel == 4)
            BgrRowToRgb<4>(src, h->biWidth, outWidth, out);
        else
            BgrRowToRgb<3>(src, h->biWidth, outWidth, out);
    } else if (bytesPerPixel == 4) {
        IndexRowToRgb<4>(src, GetColorTable(), nColors, outWidth, out);
    } else {
        IndexRowToRgb<3>(src, GetColorTable(), nColors, outWidth, out);
    }
}

std::unique_ptr<uint8_t[]> CDib::CopyBitsRgb(SIZE* outSize) const {
    const BITMAPINFOHEADER* h = GetHeader();
    if (!h) return nullptr;
    // The plain size is reported even when the copy then fails; on success the width is replaced
    // by the padded one, which callers need to step through the rows.
    if (outSize) *outSize = {h->biWidth, h->biHeight};
    const int32_t outWidth = RgbRowWidth();
    if (outWidth == 0) return nullptr;
    const size_t outRow = static_cast<size_t>(outWidth) * 3;
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[outRow * h->biHeight]);
    if (!out) return nullptr;
    if (outSize) outSize->cx = outWidth;
    for (int32_t r = 0; r < h->biHeight; ++r)
        CopyRowRgb(r, out.get() + static_cast<size_t>(r) * outRow);
    return out;
}

// The header passed in must not be this bitmap's own, because Free releases that block before info
// is read.
bool CDib::TakeHeader(const BITMAPINFOHEADER& info, int bitCount) {
    Free();
    // A negative height, which marks a top-down DIB, is refused here too.
    if (info.biWidth < 1 || info.biHeight < 1 || bitCount < 1) return false;
    const uint64_t imageBytes =
        PaddedRowBytes(info.biWidth, bitCount) * static_cast<uint64_t>(info.biHeight);
    if (imageBytes > UINT32_MAX) return false;
    try {
        header.assign(kHeaderSize, 0);
        std::memcpy(header.data(), &info, kHeaderSize);
        BITMAPINFOHEADER* h = GetHeader();
        h->biSize = kHeaderSize;
        h->biPlanes = 1;
        h->biBitCount = static_cast<uint16_t>(bitCount);
        h->biCompression = BI_RGB;
        h->biSizeImage = 0;
        // Needs the copied header in place, as its biClrUsed may set the count.
        UpdateColorCount(bitCount);
        // A huge biClrUsed turns negative in the signed count, so both ends are tested before the
        // table is sized.
        if (nColors < 0 || nColors > 256) {
            Free();
            return false;
        }
        header.resize(kHeaderSize + sizeof(RGBQUAD) * nColors, 0);
        h = GetHeader();
        h->biClrUsed = h->biClrImportant = static_cast<uint32_t>(nColors);
        bits.assign(imageBytes, 0);
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    nBitsSize = static_cast<uint32_t>(imageBytes);
    return true;
}

void CDib::FinishGreyRamp() {
    // With the scheme at 0, the keep code below resolves to 0 and the table is filled for that
    // scheme; -2 is recorded only afterwards, so it does not affect the fill.
    nScheme = 0;
    SetColorTable(0, 255, kSchemeKeep, 0, nullptr);
    nScheme = -2;
    const RGBQUAD* table = GetColorTable();
    if (table)
        originalTable.assign(table, table + nColors);
    else
        originalTable.clear();
    // Scheme 0 is not negative, so SetColorTable left the contrast limits alone and they are set
    // to their defaults here.
    ResetContrast();
}
