/*
 * Works out which slice numbers of an overlaid series to cover and names each mask file after its
 * secondary dataset.
 */
#include "export/engine/overlay_series.h"

#include "formats/file_names.h"

OverlaySeriesRange PlanOverlaySeries(int first, int last, int seriesFirst, int seriesStep,
                                     int count) {
    OverlaySeriesRange range;
    range.step = seriesStep > 0 ? seriesStep : 1;
    const int end = seriesFirst + range.step * count;
    int start = seriesFirst <= first && first < end ? first : seriesFirst;
    // Integer division drops the start onto the grid: 10 in a series from 3 by 5 becomes 3 + 7 / 5
    // * 5 = 8.
    start = seriesFirst + (start - seriesFirst) / range.step * range.step;
    range.start = start;
    range.stop = start <= last && last <= end ? last : end;
    // Comes last so that a one-slice request overrides the stop chosen above.
    if (last - first == 1) range.stop = start + 1;
    return range;
}

std::string OverlayMaskFileName(const std::string& outputFile, const std::string& secondaryPath,
                                int n, int indexLength) {
    const auto digits = static_cast<int8_t>(indexLength);
    const std::string name = GetFileName(secondaryPath);
    if (ParseSequenceNumber(name, nullptr, nullptr, nullptr, digits) < 0) return {};
    const std::string prefix = GetDatasetPrefix(name, digits);
    return GetFolder(outputFile, true) + prefix + "_mask_" +
           MakeDigitPattern(n, indexLength, false) + ".jpg";
}
