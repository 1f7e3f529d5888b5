/*
 * Checks a bitmap's size and depth, then converts it row by row into one grey buffer.
 */
#include "registration2d/engine/grey_picture.h"

#include <algorithm>

#include "platform/c_locale.h"

bool GreyPicture(const uint8_t* bits, int width, int height, size_t stride, int bitCount,
                 std::vector<uint8_t>& out, std::string& log) {
    if (bits == nullptr || width <= 0 || height <= 0) return false;
    if (bitCount != 8 && bitCount != 24) {
        log += FormatC("\nDisplay image should be either 8-bit or 24-bit (%d bit).", bitCount);
        return false;
    }
    out.assign(size_t(width) * size_t(height), 0);
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = bits + size_t(r) * stride;
        // Source rows are `stride` bytes apart, while output rows follow each other without
        // padding.
        uint8_t* o = out.data() + size_t(r) * size_t(width);
        if (bitCount == 8) {
            std::copy(row, row + width, o);
        } else {
            // The sum is formed as int, so 255 * 3 cannot wrap; 10, 20 and 32 give 62 / 3 = 20.
            for (int x = 0; x < width; ++x)
                o[x] = uint8_t((row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3);
        }
    }
    return true;
}
