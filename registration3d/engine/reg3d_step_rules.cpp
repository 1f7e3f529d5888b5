/*
 * Stateless rules for typed angles and shifts and for the keep/load choices; ShiftEditLimit
 * supplies the kind of limit that TypedShiftAccepted tests against.
 */
#include "registration3d/engine/reg3d_step_rules.h"

#include <cmath>

// 370 becomes 10 and -90 becomes 270. A typed 0 is lifted to 360 by the second loop and set back
// to 0 by the last test.
float NormaliseTypedAngle(float v, bool alpha) {
    // Whole turns are taken off in one step only where stepping would never end.
    if (std::fabs(v) > 1e9f) v = std::fmod(v, 360.0f);
    while (alpha ? v >= 360.0f : v > 360.0f) v -= 360.0f;
    while (v <= 0.0f) v += 360.0f;
    if (std::fabs(v - 360.0f) < 0.001f) v = 0.0f;
    return v;
}

bool TypedShiftAccepted(float value, float stored, float limit) {
    return std::fabs(value - stored) > 0.001f && std::fabs(value) < limit;
}

float ShiftEditLimit(float commonPixel, float previewPixel, int previewDimension) {
    // A limit of 0 makes TypedShiftAccepted refuse every value.
    return previewPixel > 0 ? commonPixel / previewPixel * float(previewDimension) : 0.0f;
}

KeepLoadChoice KeepLoadOptions(int option) {
    switch (option) {
    case 0:
        return {1, 0, false};
    case 1:
        return {1, 1, false};
    case 2:
        return {0, 0, true};
    default:
        return {0, 0, false};
    }
}

KeepLoadChoice FlexibleChoice(bool transformTicked, bool voiTicked) {
    return {transformTicked ? 2 : 1, voiTicked ? 2 : 1, false};
}
