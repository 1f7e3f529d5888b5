#pragma once
// Folding the fractions of a stored TIFF shift into its whole pixels, shared by the header and
// pixel readers.
#include <cmath>
#include <cstdint>

#include "formats/tif_file.h"

// Rounds half away from zero; values from a file that no shift can reach saturate (NaN is 0).
inline int32_t RoundHalfAway(float value) {
    const double r =
        value < 0 ? -std::floor(-double{value} + 0.5) : std::floor(double{value} + 0.5);
    if (!(r == r)) return 0;
    return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(r);
}

// For the column and then the row: total = shift + fraction + extra rounds to n; when n differs
// from the shift, the shift becomes n and the fraction what is left. The 0xF013 value is raised
// to 100 when below 1.
inline void NormaliseShift(TifShiftRecord& shift, float extraRow, float extraColumn) {
    const auto fold = [](int32_t& whole, float& fraction, float extra) {
        const float total = static_cast<float>(whole) + fraction + extra;
        const int32_t n = RoundHalfAway(total);
        if (n != whole) {
            whole = n;
            fraction = total - static_cast<float>(n);
        }
    };
    fold(shift.columnShift, shift.columnFraction, extraColumn);
    fold(shift.rowShift, shift.rowFraction, extraRow);
    if (shift.value13 < 1) shift.value13 = 100;
}
