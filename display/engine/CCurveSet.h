#pragma once
// The curves one curve window draws, with their pen colours and an x/y range that is either
// computed from the data or fixed by the owner.
#include <cstdint>
#include <vector>

#include "display/engine/CCurve.h"
#include "display/engine/color_ref.h"

class CCurveSet {
public:
    CCurveSet() = default;

    // The range to draw; each output optional. It is recomputed from the data when the candidate
    // range (fixed or automatic) spans 1e-5 or less on an axis, or when the data changed and the
    // range is not fixed. 1 for a set without curves.
    int GetRange(float* xMin, float* xMax, float* yMin, float* yMax);
    // Fixes the range unless bAuto is set; with both spans above 1e-5 the values become the fixed
    // range (result 0), otherwise it keeps its values (result 1).
    int SetFixedRange(int bAuto);
    int SetFixedRange(int bAuto, float xMin, float xMax, float yMin, float yMax);
    // Writes every curve with points as one block of a curve file (x column and one value
    // column), the first curve of the set replacing the file and the others appended; when the
    // first curve has no points, all blocks are appended to the file as it is. The file is
    // replaced only once every block is written. 0 on success, 1 for an empty set or a failure.
    int SaveCurveFile(const char* path, int /*unused*/, int csv) const;
    // Pen colour of curve k.
    COLORREF PenColor(size_t k) const { return penColors[k % 8]; }

    int32_t nCapacity = 8;
    std::vector<CCurve> curves;
    COLORREF penColors[8] = {0x000000, 0x00FF00, 0xFF0000, 0x0000FF,
                             0x808080, 0x006000, 0x800000, 0x000080};
    float fAutoRange[4] = {};  // x minimum, x maximum, y minimum, y maximum
    float fFixedRange[4] = {};
    int32_t bFixed = 0;
    int32_t bDirty = 0;  // the data changed: recompute the automatic range
};
