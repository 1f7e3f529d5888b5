#pragma once
// The "TransFormed_" series: for each slice of the first secondary's series, the primary's
// matching slice resampled by the overlay transform and written beside the primary under the
// primary's name with "TransFormed_" before the number.
#include <functional>
#include <string>

#include "core/OverlaySetup.h"

struct TransformedSeriesJob {
    std::string primaryPath;  // one file of the primary series
    int primaryDigits = 4;
    int primaryBits = 0;  // 8 or 16
    OverlaySetup setup;
    int firstIndex = 0;  // the first secondary's series
    int count = 0;
    // Asked before each slice; true stops the run.
    std::function<bool(int done)> stopped;
};

struct TransformedSeriesResult {
    int written = 0;
    int failed = 0;  // slices that could not be read or written
};

TransformedSeriesResult WriteTransformedSeries(const TransformedSeriesJob& job);

// Resamples a primary slice (width x height of its own, bottom-up rows) through the set-up in
// place; the set-up's secondary size is taken as the slice's own, so a primary of another size
// than the secondaries is never read past its end.
void ResamplePrimarySlice(const OverlaySetup& setup, void* pixels, int bytesPerPixel, int width,
                          int height);

// The last box: how many slices went where.
std::string TransformedSeriesReport(const TransformedSeriesResult& result, int count,
                                    const std::string& firstOutput);
