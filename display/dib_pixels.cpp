#include "display/dib_pixels.h"

#include <algorithm>

namespace {

// 5-bit channels widen to 8 bits with their top bits repeated, so 31 becomes 255.
inline uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }

}  // namespace

IndexColors OpaqueIndexColors(const RGBQUAD* table, int32_t count) {
    IndexColors colors;
    colors.fill(qRgb(0, 0, 0));
    for (int32_t i = 0; i < std::min<int32_t>(count, 256); ++i)
        colors[i] = qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
    return colors;
}

void ConvertRow(const uint8_t* src, QRgb* dst, int32_t left, int32_t width, int bitCount,
                const IndexColors& colors) {
    switch (bitCount) {
    case 8:
        src += left;
        for (int32_t x = 0; x < width; ++x) dst[x] = colors[src[x]];
        break;
    case 24:
        src += static_cast<size_t>(left) * 3;
        for (int32_t x = 0; x < width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
        break;
    case 32:
        // The fourth byte of a DIB pixel is not alpha: a premultiplied target would make the
        // pixel vanish, so it is replaced by full opacity.
        src += static_cast<size_t>(left) * 4;
        for (int32_t x = 0; x < width; ++x, src += 4) dst[x] = qRgb(src[2], src[1], src[0]);
        break;
    case 16:
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v =
                static_cast<uint32_t>(src[2 * (left + x)]) | (src[2 * (left + x) + 1] << 8);
            dst[x] = qRgb(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
        }
        break;
    default: {  // 1 and 4 bits: pixels packed from the high bits of each byte
        const uint32_t mask = (1u << bitCount) - 1;
        for (int32_t x = 0; x < width; ++x) {
            const int64_t bit = static_cast<int64_t>(left + x) * bitCount;
            dst[x] = colors[(src[bit / 8] >> (8 - bitCount - bit % 8)) & mask];
        }
        break;
    }
    }
}
