/*
 * Turns the data window, the 8-bit display window and the gamma setting into lookup tables for
 * saving what is shown. A Plan function first settles the source range m to l and whether values
 * change at all; the matching table function then computes an output for each source value. The
 * mapping passed between them is the only link, so a table must get the plan made for its own kind
 * of output. Both plans share one helper and differ in what they count as a change and in the
 * range they give an unchanged mapping.
 */
#include "export/engine/shown_grey_mapping.h"

#include <algorithm>
#include <cmath>

#include "export/engine/grey_gamma.h"

namespace {

ShownGreyMapping Plan(bool changedAnyway, bool sixteenBit, float windowMin, float windowMax,
                      int dispLow, int dispHigh, int colorScheme, int gammaPercent) {
    ShownGreyMapping p;
    p.gammaUsed = GammaCurveOn(colorScheme, gammaPercent);
    if (p.gammaUsed) p.exponent = GammaExponent(gammaPercent);
    // Gamma counts as a change too, so m and l are computed whenever a curve will be applied.
    p.rangeChanged = changedAnyway || (sixteenBit && (windowMin > 0 || windowMax < 65535)) ||
                     dispLow > 0 || dispHigh < 255 || p.gammaUsed;
    if (p.rangeChanged) {
        const float span = windowMax - windowMin;
        // The display limits are 255ths of the data window: with a window of 1000 to 6000, limits
        // of 51 and 204 give m = 2000 and l = 5000.
        p.m = static_cast<float>(dispLow) * span / 255 + windowMin;
        p.l = static_cast<float>(dispHigh) * span / 255 + windowMin;
    }
    return p;
}

// Converting a double outside the target's range is undefined, so the value is bounded before the
// cast.
uint16_t Clamp(double v, float top) {
    return static_cast<uint16_t>(std::clamp(v, 0.0, static_cast<double>(top)));
}

}  // namespace

ShownGreyMapping PlanProcessedMapping(bool sixteenBit, float windowMin, float windowMax,
                                      int dispLow, int dispHigh, int colorScheme,
                                      int gammaPercent) {
    ShownGreyMapping p =
        Plan(false, sixteenBit, sixteenBit ? windowMin : 0.0f, sixteenBit ? windowMax : 255.0f,
             dispLow, dispHigh, colorScheme, gammaPercent);
    // ProcessedMappingTable needs a real range even for an unchanged mapping, since `always` sends
    // it through m and l.
    if (!p.rangeChanged) {
        p.m = sixteenBit ? windowMin : 0.0f;
        p.l = sixteenBit ? windowMax : 255.0f;
    }
    return p;
}

std::vector<uint16_t> ProcessedMappingTable(const ShownGreyMapping& p, int entries, float top,
                                            bool always) {
    std::vector<uint16_t> table(static_cast<size_t>(entries));
    // Only values strictly between lo and hi reach the formulas, so an empty range never divides
    // by zero. For m = 1000, l = 5000 and top 255, the value 3000 gives 127.5 and is stored as
    // 127; the gamma branch rounds instead.
    const int lo = static_cast<int>(std::ceil(p.m)), hi = static_cast<int>(p.l);
    const float span = p.l - p.m;
    for (int v = 0; v < entries; ++v) {
        const float x = static_cast<float>(v);
        if (!p.gammaUsed && !p.rangeChanged && !always)
            table[v] = static_cast<uint16_t>(v);
        else if (v <= lo)
            table[v] = 0;
        else if (v >= hi)
            table[v] = static_cast<uint16_t>(top);
        else if (p.gammaUsed)
            table[v] = Clamp(std::trunc(std::pow((x - p.m) / span, p.exponent) * top + 0.5f), top);
        else
            table[v] = Clamp(std::trunc((x - p.m) * top / span), top);
    }
    return table;
}

ShownGreyMapping PlanViewMapping(int sourceBytes, int outBytes, float windowMin, float windowMax,
                                 int dispLow, int dispHigh, int colorScheme, int gammaPercent) {
    ShownGreyMapping p = Plan(sourceBytes != outBytes, sourceBytes == 2, windowMin, windowMax,
                              dispLow, dispHigh, colorScheme, gammaPercent);
    if (!p.rangeChanged) {
        p.m = windowMin;
        p.l = windowMax;
    }
    return p;
}

std::vector<uint16_t> ViewBitsTable(const ShownGreyMapping& p, int dispLow, int dispHigh) {
    std::vector<uint16_t> table(256);
    // The lower bound of 1 prevents division by zero when both limits are equal. With limits 50
    // and 150, value 75 gives 63.75 and becomes 64.
    const float factor = 255.0f / static_cast<float>(std::max(dispHigh - dispLow, 1));
    for (int v = 0; v < 256; ++v) {
        if (!p.rangeChanged) {
            table[v] = static_cast<uint16_t>(v);
            continue;
        }
        double w;
        if (v >= dispHigh)
            w = 255;
        else if (v <= dispLow)
            w = 0;
        else
            w = std::trunc(static_cast<double>(static_cast<float>(v - dispLow) * factor) + 0.5);
        if (p.gammaUsed) w = std::trunc(std::pow(w / 255.0, static_cast<double>(p.exponent)) * 255);
        table[v] = Clamp(w, 255);
    }
    return table;
}

std::vector<uint16_t> ViewDataTable(const ShownGreyMapping& p) {
    std::vector<uint16_t> table(65536);
    const int lo = static_cast<int>(p.m), hi = static_cast<int>(p.l);
    const double scale = 65535.0 / static_cast<double>(p.l - p.m);
    for (int v = 0; v < 65536; ++v) {
        if (!p.rangeChanged) {
            table[v] = static_cast<uint16_t>(v);
            continue;
        }
        double w;
        // The upper end is tested first, so if lo equals hi that value becomes 65535 and scale is
        // not used. For m = 1000 and l = 5000, value 2000 gives 16383.75, stored as 16384.
        if (v >= hi)
            w = 65535;
        else if (v <= lo)
            w = 0;
        else
            w = std::trunc((v - lo) * scale + 0.5);
        if (p.gammaUsed)
            w = std::trunc(std::pow(w / 65535.0, static_cast<double>(p.exponent)) * 65535 + 0.5);
        table[v] = Clamp(w, 65535);
    }
    return table;
}
