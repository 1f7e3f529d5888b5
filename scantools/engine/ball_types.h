#pragma once
// The records of the 3-ball calibration's ball search. Positions are (column, row) of the
// projection with rows as the 2D window's display bitmap holds them: row 0 at the bottom, so a
// larger y is higher up. Ball 1 is the bottom ball, ball 3 the top one.
#include <cstdint>

#include "core/CImg.h"

// x1, y1, x2, y2, x3, y3.
struct BallCentres {
    float v[6] = {};
    // Centres count only when all six values are above 0; a record of zeros carries none.
    bool Known() const {
        for (float value : v)
            if (!(value > 0)) return false;
        return true;
    }
};

// Bounds inclusive; top >= bottom, since rows grow upwards.
struct BallSearchWindow {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The 8-bit working image of one search: pixels above 0 are ball candidates.
using BallImage = CImg<unsigned char, float>;

// The pixel-count limits and ball radius the search works with, and what the scanner changes.
struct BallSearchLimits {
    int radius = 0;       // r, pixels
    int minPixels = 0;    // Pmin
    int maxPixels = 0;    // Pmax
    bool sem = false;     // the SEM attachment: looser counts
    bool xrf = false;     // a micro-XRF scan: smoothed, no inversion, big windows
};
