/*
 * Derives the calibration of grey values rescaled from the source span [low, high] to a new full
 * scale. The attenuation range and the Hounsfield line are worked out independently, each flagged
 * only when its own test holds.
 */
#include "export/engine/log_conversion_values.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.283185f;

bool DeepSource(const UnitInputs& in) { return in.sourceBits == 16 || in.sourceBits == 32; }

}  // namespace

LogConversionValues ComputeLogConversionValues(const UnitInputs& in, float low, float high,
                                               float outputFullScale) {
    LogConversionValues out;
    // The grey values the source's own conversion range spans.
    const float sourceScale = !DeepSource(in) || in.volumeInMemory3D ? 255.0f : 65535.0f;
    if (AttenuationApplies(in)) {
        // With inversion 1, grey 0 stands for conversionMin. With -1 the slope is negative and
        // starts at conversionMax.
        float s =
            static_cast<float>(in.inversion) * (in.conversionMax - in.conversionMin) / sourceScale;
        float o = in.inversion == 1 ? in.conversionMin : in.conversionMax;
        if (in.noMinMaxScaling == 0) {
            s *= kTwoPi;
            o *= kTwoPi;
        }
        out.hasRange = true;
        out.convMin = s * low + o;
        out.convMax = s * high + o;
    }
    if (HounsfieldApplies(in)) {
        // The 8-bit copy of a deep source holds its values divided by 257.
        const float slope =
            DeepSource(in) && in.volumeInMemory3D ? in.huSlope * 65535.0f / 255.0f : in.huSlope;
        out.hasHounsfield = true;
        // Low 100, high 151, slope 5, intercept -1000 and full scale 255 give slope 1 and
        // intercept -500.
        out.huSlope = (high - low) * slope / outputFullScale;
        out.huIntercept = slope * low + in.huIntercept;
    }
    return out;
}
