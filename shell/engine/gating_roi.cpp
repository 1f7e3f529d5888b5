/*
 * Finds the first benchmark whose step equals the projection and stores the ROI's corner for that
 * benchmark alone, while the size overwrites the one shared by the whole track.
 */
#include "shell/engine/gating_roi.h"

#include <cstdlib>

bool StoreGatingRoi(GatingRoiTrack& track, int32_t projection, const RECT& roi) {
    if (track.nBenchmarks <= 0 || !track.pBenchmarkStep || !track.pRoiX || !track.pRoiY)
        return false;
    for (int32_t i = 0; i < track.nBenchmarks; ++i) {
        if (track.pBenchmarkStep[i] != projection) continue;
        track.pRoiX[i] = roi.left;
        track.pRoiY[i] = roi.top;
        track.nRoiWidth = roi.right - roi.left;
        track.nRoiHeight = std::abs(roi.bottom - roi.top);
        return true;
    }
    return false;
}
