#include "registration2d/engine/RegOptions.h"

#include <cstdlib>

#include "platform/c_locale.h"

namespace {

bool ReadFloat(const std::string& text, float& value) {
    if (text.empty()) return false;
    // Typed numbers are decimal text whatever the desktop's locale.
    value = float(StrToDoubleC(text.c_str()));
    return true;
}

bool ReadInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    value = std::atoi(text.c_str());
    return true;
}

}  // namespace

std::string ValidateRegOptions(RegOptions& o, const RegOptionTexts& t) {
    std::string failed;
    int n = 0;
    float v = 0;
    if (o.b3DControls) {
        if (ReadInt(t.previewDim, n) && n >= 33)
            o.iPreviewDim = n;
        else
            failed += "\npreview-dimension ";
        if (ReadInt(t.maxIteration, n) && n >= 1)
            o.nMaxIteration = n;
        else
            failed += "\nmax-iteration ";
    }
    if (ReadFloat(t.shiftStep, v) && v > 0.01f)
        o.fShiftStep = v;
    else
        failed += "\nshift-step ";
    if (ReadFloat(t.rotationStep, v) && v > 0.01f)
        o.fRotationStep = v;
    else
        failed += "\nrotation-step ";
    // Per cent to a fraction in double precision, so that the "%.1f" the dialog shows reads
    // back as the same step (10 % stays 0.1, not the float product 0.099999994).
    if (ReadFloat(t.scalingStep, v) && v > 0.1f)
        o.fScalingStep = float(double(v) * 0.01);
    else
        failed += "\nscaling-step ";
    // A range near 0 freezes its parameters.
    if (ReadFloat(t.shiftRange, v) && v > -0.01f)
        o.fShiftRange = v < 0.01f ? 0.0f : v;
    else
        failed += "\nshift-range ";
    if (ReadFloat(t.rotationRange, v) && v > -0.01f)
        o.fRotationRange = v < 0.01f ? 0.0f : v;
    else
        failed += "\nrotation-range ";
    if (ReadFloat(t.scalingRange, v) && v >= 1.0f)
        o.fScalingRange = v;
    else
        failed += "\nscaling-range ";
    return failed.empty() ? failed : "Empty or invalid for: " + failed;
}
