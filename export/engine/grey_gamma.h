#pragma once
// The display gamma as the saved grey values follow it: the "Gamma" colour schemes (20, and 21
// inverted) bend the grey ramp unless their percent is 50 (linear).
#include <cmath>

inline bool GammaCurveOn(int colorScheme, int gammaPercent) {
    return (colorScheme == 20 || colorScheme == 21) && gammaPercent != 50;
}

// The gamma level the save note shows: -ln(percent / 100) / ln 2, the logarithm in single
// precision (25 % gives 2.0).
inline float GammaLevel(int gammaPercent) {
    return -std::log(static_cast<float>(gammaPercent) / 100.0f) / 0.69314718f;
}

// The exponent a normalised grey value is raised to: the reciprocal of the level.
inline float GammaExponent(int gammaPercent) {
    return -0.69314718f / std::log(static_cast<float>(gammaPercent) / 100.0f);
}
