/*
 * Fills the key's bitmap from the two colour tables or, in mode 2, from computed hues. The
 * constructor creates the bitmaps and draws a first key; later changes to the tables, mode,
 * balance or scale show only after BuildBitmap runs again.
 */
#include "registration3d/engine/ColorKey2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/engine/color_schemes.h"

ColorKey2D::ColorKey2D() {
    keyBitmap.Create(bitmapSize, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    referenceTable.Create(SIZE{4, 4}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    targetTable.Create(SIZE{4, 4}, 8, 2, 0, 255, -1, -1, 50, 0, nullptr);
    BuildBitmap();
}

// True means the settings were taken, not that the rebuild succeeded.
bool ColorKey2D::SetKeyMode(int mode, float balance, float scale, bool rebuild) {
    if (mode > 2) return false;
    fBalance = balance;
    fScale = scale;
    iMode = mode;
    if (rebuild) BuildBitmap();
    return true;
}

bool ColorKey2D::BuildBitmap() {
    const RGBQUAD* reference = referenceTable.GetColorTable();
    const RGBQUAD* target = targetTable.GetColorTable();
    uint8_t* bits = keyBitmap.GetBits();
    if (reference == nullptr || target == nullptr || bits == nullptr ||
        referenceTable.GetPaletteSize() != nLevels || targetTable.GetPaletteSize() != nLevels ||
        keyBitmap.GetPaletteSize() != 0)
        return false;
    const SIZE size = keyBitmap.GetDimensions(false);
    // Columns and rows index the colour tables, so neither may pass nLevels.
    const int w = std::min<int>(size.cx, nLevels), h = std::min<int>(size.cy, nLevels);
    const size_t stride = keyBitmap.GetBytesPerLine();
    const float b = fBalance;
    if (iMode != 2) {
        for (int i = 0; i < h; ++i) {
            uint8_t* row = bits + size_t(i) * stride;
            const uint8_t t[3] = {target[i].rgbBlue, target[i].rgbGreen, target[i].rgbRed};
            for (int j = 0; j < w; ++j) {
                const uint8_t r[3] = {reference[j].rgbBlue, reference[j].rgbGreen,
                                      reference[j].rgbRed};
                // Rounds to the nearest level and caps at 255. With balance 0.5, r 200 and t 101,
                // scale 1 gives 151, while scale 2 gives 301 and is stored as 255.
                for (int c = 0; c < 3; ++c)
                    row[j * 3 + c] = static_cast<uint8_t>(std::min(
                        255.0f, std::trunc((r[c] * b + (1 - b) * t[c]) * fScale + 0.5f)));
            }
        }
        return true;
    }
    // The hue wheel: a quarter circle covers every hue, red along the reference's axis.
    const size_t bufferRow = size_t(nLevels) * 3;
    // Rows here are packed at nLevels * 3 bytes, whereas bitmap rows advance by stride, so the
    // copy below goes row by row.
    pHueBuffer.reset(new uint8_t[bufferRow * size_t(nLevels)]());
    for (int i = 0; i < h; ++i) {
        uint8_t* row = pHueBuffer.get() + size_t(i) * bufferRow;
        const float y = (1 - b) * (float(i) / 255.0f);
        for (int j = 0; j < w; ++j) {
            uint8_t red = 0, green = 0, blue = 0;
            HueToRgb(&red, &green, &blue, (float(j) / 255.0f) * b, y);
            row[j * 3] = blue;
            row[j * 3 + 1] = green;
            row[j * 3 + 2] = red;
        }
    }
    for (int i = 0; i < h; ++i)
        std::memcpy(bits + size_t(i) * stride, pHueBuffer.get() + size_t(i) * bufferRow,
                    size_t(w) * 3);
    return true;
}
