/*
 * Chooses the length of a scale bar and its label. A wanted length is rounded to one leading
 * digit, its power of ten picks the unit, and the fitting loop shortens the wish until the bar has
 * room.
 */
#include "display/engine/scale_bar.h"

#include "platform/c_locale.h"

ScaleBarLength RoundScaleBar(float wantedUm, float umPerPixel) {
    ScaleBarLength bar;
    // v times step stays at about the wanted length. For 2300 um at 10 um a pixel, v ends near 2.3
    // with decade 3, giving 2000 um, 200 pixels and the label "2 mm".
    float v = wantedUm, step = 1.0f;
    while (v >= 10.0f) {
        v *= 0.1f;
        step *= 10.0f;
        ++bar.decade;
    }
    // The test for v > 0 keeps a length of zero from looping forever.
    while (v < 1.0f && v > 0.0f) {
        v *= 10.0f;
        step *= 0.1f;
        --bar.decade;
    }
    bar.micrometres = static_cast<float>(static_cast<int>(v + 0.5f)) * step;
    bar.pixels = static_cast<int>(bar.micrometres / umPerPixel + 0.5f);
    return bar;
}

std::string ScaleBarLabel(const ScaleBarLength& bar) {
    const double len = bar.micrometres;
    const int n = bar.decade;
    if (n < -6) return FormatC("%.3f pm", len * 1000000.0);
    if (n <= -4) return FormatC("%d pm", static_cast<int>(len * 1000000.0 + 0.5));
    if (n <= -1) return FormatC("%d nm", static_cast<int>(len * 1000.0 + 0.5));
    if (n <= 2) return FormatC("%d um", static_cast<int>(len + 0.5));
    if (n <= 5) return FormatC("%d mm", static_cast<int>(len * 0.001 + 0.5));
    if (n <= 8) return FormatC("%d m", static_cast<int>(len * 1e-6 + 0.5));
    return FormatC("%d km", static_cast<int>(len * 1e-9 + 0.5));
}

bool FitScaleBar(float umPerPixel, int target, int start, int limit, ScaleBarLength* bar) {
    // Written as a negation so that NaN is rejected too.
    if (!(umPerPixel > 0.0f)) return false;
    float wanted = static_cast<float>(target) * umPerPixel;
    for (int attempt = 0; attempt < 10; ++attempt, wanted *= 0.8f) {
        const ScaleBarLength tried = RoundScaleBar(wanted, umPerPixel);
        if (start + tried.pixels + 5 < limit) {
            // Later attempts only ask for shorter bars, so one under 10 pixels ends the search. On
            // failure *bar is left unchanged.
            if (tried.pixels < 10) return false;
            *bar = tried;
            return true;
        }
    }
    return false;
}
