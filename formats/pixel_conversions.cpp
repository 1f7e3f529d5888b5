/*
 * Rearranges and rescales pixel buffers that the caller owns. Flipping, repacking and window
 * scaling work in place, while FloatToUShort writes to a second buffer and FindMinMax just reads.
 * Flipping and row expansion take spare memory before they change a pixel, so a failed allocation
 * leaves the picture as it was.
 */
#include "formats/pixel_conversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A spare buffer that reports failure instead of throwing.
bool TryAllocate(std::vector<unsigned char>& spare, size_t bytes) {
    try {
        spare.assign(bytes, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

void FlipImage(void* buffer, int mirror, int reverseRows, int bytesPerPixel, int width, int height,
               int pitch) {
    // The row size is computed in 64 bits because width times bytes per pixel can overflow an int.
    // A pitch shorter than the row would let the mirror step run into the next row.
    if (buffer == nullptr || bytesPerPixel <= 0 || width < 0 || height < 0 || pitch < 0 ||
        int64_t{width} * bytesPerPixel > pitch)
        return;
    std::vector<unsigned char> spare;
    if (!TryAllocate(spare, static_cast<size_t>(pitch))) return;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const auto row = [&](int i) {
        return bytes + static_cast<size_t>(i) * static_cast<size_t>(pitch);
    };
    if (reverseRows) {
        // Stopping at half the height keeps rows from being swapped back. With 5 rows, 0 and 4
        // then 1 and 3 change places, and row 2 stays.
        for (int i = 0; i < height / 2; ++i) {
            std::memcpy(spare.data(), row(i), static_cast<size_t>(pitch));
            std::memcpy(row(i), row(height - 1 - i), static_cast<size_t>(pitch));
            std::memcpy(row(height - 1 - i), spare.data(), static_cast<size_t>(pitch));
        }
    }
    if (mirror) {
        const size_t bpp = static_cast<size_t>(bytesPerPixel);
        for (int i = 0; i < height; ++i) {
            unsigned char* r = row(i);
            if (bpp == 1) {
                std::reverse(r, r + width);
                continue;
            }
            // Pixels are copied whole from the saved row, so the order of bytes inside a pixel is
            // kept. Padding after the last pixel does not move.
            std::memcpy(spare.data(), r, static_cast<size_t>(width) * bpp);
            for (int k = 0; k < width; ++k)
                std::memcpy(r + static_cast<size_t>(k) * bpp,
                            spare.data() + static_cast<size_t>(width - 1 - k) * bpp, bpp);
        }
    }
}

int RepackRows(void* buffer, int /*ignored*/, uint16_t rows, uint16_t paddedPitch, int packedPitch,
               uint8_t expand) {
    // A packed row longer than the padded one would be read or written past the buffer.
    if (buffer == nullptr || packedPitch < 0 || packedPitch > paddedPitch) return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const size_t padded = paddedPitch, packed = static_cast<size_t>(packedPitch);
    // In both directions the buffer must hold rows times paddedPitch bytes. Expanding goes through
    // a zeroed copy, because a widened row would overwrite packed rows not yet read; the zeros
    // also become the padding.
    if (expand) {
        std::vector<unsigned char> copy;
        if (!TryAllocate(copy, rows * padded)) return 0;
        for (size_t i = 0; i < rows; ++i)
            std::memcpy(copy.data() + i * padded, bytes + i * packed, packed);
        std::memcpy(bytes, copy.data(), copy.size());
    } else {
        // Row 0 is already in place. Going upwards, each row moves towards the start, over bytes
        // already read; memmove is needed because a row can overlap its own target.
        for (size_t i = 1; i < rows; ++i)
            std::memmove(bytes + i * packed, bytes + i * padded, packed);
        // Clears the space gained: 3 rows cut from 4 to 3 bytes leave bytes 9 to 11.
        std::memset(bytes + rows * packed, 0, (padded - packed) * rows);
    }
    return 1;
}

template <class T, class U>
void CImg<T, U>::RescaleWindow(int16_t top, T low, T high, int /*offset: never set by callers*/) {
    // Signed pixels scale in signed, unsigned pixels in unsigned 32-bit arithmetic; an unsigned
    // image takes top as unsigned, so -1 stands for 65535.
    using Wide = std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>;
    const Wide topValue = std::is_signed_v<T> ? Wide(top) : Wide(static_cast<uint16_t>(top));
    // Equal limits ask for the image's own min and max.
    if (low == high) {
        low = min;
        high = max;
    }
    if (rows == nullptr) return;
    // The division below is reached just for low < v < high, so span is never 0 there, even if min
    // equals max. The product fits 32 bits: at most 65534 * 65535 unsigned and 65534 * 32767
    // signed. With low 100, high 300 and top 255, a pixel of 200 gives 100 * 255 / 200 = 127.
    const Wide span = Wide(high) - Wide(low);
    for (int32_t y = 0; y < height; ++y) {
        T* row = rows[y];
        for (int32_t x = 0; x < width; ++x) {
            const T v = row[x];
            if (v <= low)
                row[x] = 0;
            else if (v >= high)
                row[x] = static_cast<T>(topValue);
            else
                row[x] = static_cast<T>((Wide(v) - Wide(low)) * topValue / span);
        }
    }
}

// The template's body is in this source file, so other files can link to just the three pixel
// types listed here; a new one needs its own line.
template void CImg<short, int>::RescaleWindow(int16_t, short, short, int);
template void CImg<unsigned short, uint32_t>::RescaleWindow(int16_t, unsigned short, unsigned short,
                                                            int);
template void CImg<unsigned short, float>::RescaleWindow(int16_t, unsigned short, unsigned short,
                                                         int);

int FloatToUShort(const float* source, uint16_t* destination, int width, int rows, float high,
                  float low, float* sum) {
    const float diff = high - low;
    // Written as a negation so that a difference that is not a number is refused too. The sum is
    // left untouched in that case, while an empty picture gives a sum of 0.
    if (!(diff >= 1e-6f)) return 2;
    if (sum != nullptr) *sum = 0;
    if (source == nullptr || destination == nullptr || width <= 0 || rows <= 0) return 0;
    // Adding 0.5 before the cut rounds to the nearest step: with low 0 and high 1, a value of 0.5
    // gives 32767.5 + 0.5 = 32768.
    const float scale = 65535.0f / diff;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(rows);
    float total = 0;
    for (size_t i = 0; i < count; ++i) {
        const float v = source[i];
        // A value that is not a number lands on 0 rather than on an undefined conversion.
        if (v <= low || std::isnan(v))
            destination[i] = 0;
        else if (v >= high)
            destination[i] = 65535;
        else
            destination[i] = static_cast<uint16_t>(scale * (v - low) + 0.5f);
        // Adds the source value before clipping, so values outside the window count in full and
        // one that is not a number spoils the sum.
        total += v;
    }
    if (sum != nullptr) *sum = total;
    return 0;
}

int FindMinMax(const float* data, int width, int rows, float* maximum, float* minimum,
               int* maxColumn, int* maxRow) {
    // An empty picture also returns 0 and leaves the outputs unwritten, so callers cannot tell it
    // by the result.
    if (data == nullptr || width <= 0 || rows <= 0) return 0;
    float hi = data[0], lo = data[0];
    int hiColumn = 0, hiRow = 0;
    for (int y = 0; y < rows; ++y) {
        const float* row = data + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            // The strict comparison keeps the first position of a repeated maximum. Values that
            // are not numbers fail both tests and are passed over, but one at data[0] stays as
            // both results.
            if (row[x] > hi) {
                hi = row[x];
                hiColumn = x;
                hiRow = y;
            } else if (row[x] < lo) {
                lo = row[x];
            }
        }
    }
    if (maximum != nullptr) *maximum = hi;
    if (minimum != nullptr) *minimum = lo;
    if (maxColumn != nullptr) *maxColumn = hiColumn;
    if (maxRow != nullptr) *maxRow = hiRow;
    return 0;
}
