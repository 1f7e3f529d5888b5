/*
 * Converts displayed grey values linearly into attenuation or Hounsfield units and builds the two
 * colour-bar labels, all from a `UnitInputs` that is only read. Each path first asks whether the
 * unit applies: the scale functions then give up with 0, while the labels move on to the next
 * unit. The two ends of the display window are converted first, and everything between them is
 * interpolated.
 */
#include "document/engine/pixel_units.h"

#include <cmath>

#include "platform/c_locale.h"

namespace {

constexpr float kTwoPi = 6.283185f;

bool CrossSections(DatasetKind kind) {
    const auto k = static_cast<int32_t>(kind);
    return k >= 20 && k <= 24;
}

bool Wide(const UnitInputs& in) { return in.sourceBits == 16 || in.sourceBits == 32; }

// The top grey value a displayed value is divided by.
float Divisor(const UnitInputs& in) { return Wide(in) && !in.volumeInMemory3D ? 65535.0f : 255.0f; }

// Attenuation at the two ends of the display window (before the 2 pi factor).
void AttenuationWindow(const UnitInputs& in, float& lo, float& hi) {
    const float range = in.conversionMax - in.conversionMin;
    // Window limits count in the range of the source file, so wide data uses 65535 here even where
    // Divisor returns 255 for an 8-bit volume in memory.
    const float s = Wide(in) ? 65535.0f : 255.0f;
    lo = range * in.windowMin / s + in.conversionMin;
    hi = range * in.windowMax / s + in.conversionMin;
}

// The value at a marker of 0..255 between the window's two ends.
float AtMarker(int marker, float bottom, float top) {
    return bottom + static_cast<float>(marker) * (top - bottom) / 255.0f;
}

// A label's whole number: halves round away from zero, so -1000 HU reads "-1000" as 1000 reads
// "1000".
int LabelValue(float value) {
    return value < 0 ? -static_cast<int>(-value + 0.5f) : static_cast<int>(value + 0.5f);
}

}  // namespace

bool AttenuationApplies(const UnitInputs& in) {
    // The lower bound on the range also rules out a maximum below the minimum.
    return (in.kind == DatasetKind::SingleImage || CrossSections(in.kind)) &&
           (in.inversion == 1 || in.inversion == -1) && in.conversionMax - in.conversionMin > 1e-4f;
}

bool HounsfieldApplies(const UnitInputs& in) {
    return CrossSections(in.kind) && std::fabs(in.huSlope) > 1e-4f;
}

int AttenuationScale(const UnitInputs& in, float* scale, float* offset) {
    if (!AttenuationApplies(in)) return 0;
    float lo = 0, hi = 0;
    AttenuationWindow(in, lo, hi);
    float s = (hi - lo) * static_cast<float>(in.inversion) / Divisor(in);
    // With inversion -1 grey 0 stands for the high end and the scale is negative: for lo 0.01, hi
    // 0.05 and a divisor of 255, grey 255 comes back to 0.01 before the 2 pi factor.
    float o = in.inversion == 1 ? lo : hi;
    if (in.noMinMaxScaling == 0) {
        s *= kTwoPi;
        o *= kTwoPi;
    }
    if (scale != nullptr) *scale = s;
    if (offset != nullptr) *offset = o;
    return 1;
}

int HounsfieldScale(const UnitInputs& in, float* scale, float* offset) {
    if (!HounsfieldApplies(in)) return 0;
    // With slope 10, intercept -1000 and a window of 0 to 255, the ends are -1000 and 1550.
    const float top = in.huSlope * in.windowMax + in.huIntercept;
    const float bottom = in.huSlope * in.windowMin + in.huIntercept;
    if (scale != nullptr) *scale = (top - bottom) / Divisor(in);
    if (offset != nullptr) *offset = bottom;
    return 1;
}

int FormatUnitLabels(const UnitInputs& in, int imageUnit, int g, int f, std::string& lower,
                     std::string& upper) {
    if (g < 0 || f > 255 || f < g) return 0;
    if (imageUnit == kUnitHounsfield && HounsfieldApplies(in)) {
        const float bottom = in.huSlope * in.windowMin + in.huIntercept;
        const float top = in.huSlope * in.windowMax + in.huIntercept;
        lower = FormatC("%d", LabelValue(AtMarker(g, bottom, top)));
        upper = FormatC("%d HU", LabelValue(AtMarker(f, bottom, top)));
        return 1;
    }
    if ((imageUnit == kUnitHounsfield || imageUnit == kUnitAttenuation) && AttenuationApplies(in)) {
        float bottom = 0, top = 0;
        AttenuationWindow(in, bottom, top);
        // AttenuationWindow leaves this factor to its callers; it must be applied as in
        // AttenuationScale, or labels and converted pixels would disagree.
        if (in.noMinMaxScaling == 0) {
            bottom *= kTwoPi;
            top *= kTwoPi;
        }
        lower = FormatC("%.3f", AtMarker(g, bottom, top));
        upper = FormatC("%.3f 1/mm", AtMarker(f, bottom, top));
        return 1;
    }
    if (Wide(in)) {
        lower = FormatC("%d", LabelValue(AtMarker(g, in.windowMin, in.windowMax)));
        upper = FormatC("%d", LabelValue(AtMarker(f, in.windowMin, in.windowMax)));
        return 1;
    }
    // Goes through whole percents and back, so a label can differ from its marker: 100 becomes 39
    // percent and reads 99.
    const auto percentStep = [](int marker) {
        const double percent = std::trunc(marker * 100 / 255.0 + 0.5);
        return static_cast<int>(percent * 2.55 + 0.5);
    };
    lower = FormatC("%d", percentStep(g));
    upper = FormatC("%d", percentStep(f));
    return 1;
}
