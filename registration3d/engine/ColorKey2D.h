#pragma once
// The colour key of the fused registration display: a square whose column j stands for the
// reference value j and whose row i (from the bottom) for the target value i, each point in the
// colour a fused pixel with those two values gets.
#include <cstdint>
#include <memory>
#include <string>

#include "display/engine/CDib.h"
#include "platform/win_types.h"

class ColorKey2D {
public:
    ColorKey2D();
    virtual ~ColorKey2D() = default;
    ColorKey2D(const ColorKey2D&) = delete;
    ColorKey2D& operator=(const ColorKey2D&) = delete;

    SIZE bitmapSize{256, 256};
    CDib keyBitmap;       // 24-bit: the key itself
    CDib referenceTable;  // 4 x 4, 8-bit: only their colour tables are used
    CDib targetTable;
    // 0 start and 1 end of the horizontal axis, 2 start and 3 end of the vertical axis, 4 after
    // caption 1, 5 a second line under caption 3.
    std::string caption[6];
    int iMode = 0;         // 0 and 1 mix the two tables, 2 a hue wheel
    float fBalance = 0.5f;  // the reference's share
    float fScale = 1.0f;    // intensity factor of modes 0 and 1
    std::unique_ptr<uint8_t[]> pHueBuffer;  // 256 x 256 blue-green-red pixels for mode 2
    int nLevels = 256;

    // A mode above 2 changes nothing (false); otherwise the mode, balance and scale are taken
    // and, with `rebuild`, the key is computed again.
    bool SetKeyMode(int mode, float balance, float scale, bool rebuild);
    // Computes the key; false, the bitmap unchanged, unless both tables have nLevels entries and
    // the key has no colour table.
    bool BuildBitmap();
};
