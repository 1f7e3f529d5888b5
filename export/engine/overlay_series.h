#pragma once
// The slices an overlaid series covers and the names its files take.
#include <string>

struct OverlaySeriesRange {
    int start = 0;
    int stop = 0;  // excluded
    int step = 1;
};
// The requested numbers [first, last) within the series f, f + s, ... (count numbers): a first
// outside the series starts at f, a start between grid numbers moves down onto the grid, a last
// outside [start, end] runs to the end, and last - first = 1 asks for the one slice at start.
OverlaySeriesRange PlanOverlaySeries(int first, int last, int seriesFirst, int seriesStep,
                                     int count);

// The mask of secondary `secondaryPath` at slice n: its file name numbered n, "_mask_" in front
// of the digits and ".jpg", in the folder of `outputFile`. Empty when the secondary's name has
// no number of that length to put the mark in front of.
std::string OverlayMaskFileName(const std::string& outputFile, const std::string& secondaryPath,
                                int n, int indexLength);
