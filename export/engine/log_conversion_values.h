#pragma once
// The calibration a derived dataset's log gets when a save maps a window [low, high] of the
// source grey values onto the full range of its images: the attenuation range that range now
// spans and the Hounsfield slope and intercept of the saved values.
#include "document/engine/pixel_units.h"

struct LogConversionValues {
    bool hasRange = false;
    float convMin = 0;
    float convMax = 0;
    bool hasHounsfield = false;
    float huSlope = 0;
    float huIntercept = 0;
};

// `outputFullScale` is the top value of the saved images: 255, or 65535 for 16-bit images, so
// that the slope describes the values as written.
LogConversionValues ComputeLogConversionValues(const UnitInputs& in, float low, float high,
                                               float outputFullScale = 255.0f);
