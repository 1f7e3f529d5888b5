#pragma once
// The grey mappings of the writers that save what a window shows (a processed 2D series, a
// single view): which source range the output spans, and one table per call from every source
// value to its output value.
#include <cstdint>
#include <vector>

struct ShownGreyMapping {
    bool rangeChanged = false;
    bool gammaUsed = false;
    float exponent = 1;  // of the normalised value under the gamma curve
    float m = 0;         // the source range that spans the output
    float l = 255;
};

// The processed series: 8-bit data span 0..255, 16-bit data the data window; a narrowed display
// window takes its part of that.
ShownGreyMapping PlanProcessedMapping(bool sixteenBit, float windowMin, float windowMax,
                                      int dispLow, int dispHigh, int colorScheme, int gammaPercent);
// `entries` source values onto 0..top: under the gamma curve, or the straight line through
// [m, l] when the range changed or `always`; otherwise unchanged.
std::vector<uint16_t> ProcessedMappingTable(const ShownGreyMapping& mapping, int entries, float top,
                                            bool always);

// The single view: kinds of source and output differing count as a changed range.
ShownGreyMapping PlanViewMapping(int sourceBytes, int outBytes, float windowMin, float windowMax,
                                 int dispLow, int dispHigh, int colorScheme, int gammaPercent);
// The display bits of the view onto 0..255 through the 8-bit display window (then the gamma).
std::vector<uint16_t> ViewBitsTable(const ShownGreyMapping& mapping, int dispLow, int dispHigh);
// The view's data (65536 entries) onto 0..65535 through [m, l] (then the gamma).
std::vector<uint16_t> ViewDataTable(const ShownGreyMapping& mapping);
