#pragma once
// The pixels CImg::GetRotatedRowColumn can read for one turned row or column, so that a caller
// holding the image in a file reads those rows or columns and leaves the rest where it lies.
#include <cstdint>

// Inclusive; empty when last is below first.
struct PixelSpan {
    int32_t first = 0;
    int32_t last = -1;
    bool Empty() const { return last < first; }
    int32_t Count() const { return Empty() ? 0 : last - first + 1; }
};

struct TurnedLineReach {
    PixelSpan rows;
    PixelSpan columns;  // in pixels, not samples
};

// The rows and columns read for the row (`column` false) or the column through pixel (x, y) of a
// `pixels` x `height` image turned by `angle` degrees, interpolated or not. A bound: the
// rounding of the sample positions' running sums is covered by a margin, never cut short.
TurnedLineReach RotatedLineReach(double angle, int x, int y, int32_t pixels, int32_t height,
                                 bool column);
