#pragma once
// Angles in degrees and their conversion to radians.
#include <cmath>

// Pi as the program has always taken it, so that angles written to files and logs read back as
// they were.
inline constexpr double kPi = 3.1415926;

// Brings an angle in degrees into [0, 360]: a negative angle gains whole turns until it is not
// negative, an angle above 360 loses whole turns until it is not above 360 (360 stays 360).
template <class F>
F NormalizeDegrees(F angle) {
    // Whole turns are taken off in one step only where stepping would never end.
    if (std::fabs(angle) > F(1e9)) angle = std::fmod(angle, F(360));
    while (angle < F(0)) angle += F(360);
    while (angle > F(360)) angle -= F(360);
    return angle;
}
