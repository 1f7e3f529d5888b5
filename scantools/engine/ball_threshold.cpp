/*
 * Derives a grey-value range from the surroundings of the balls. Windows are placed around the
 * centres, their pixels are counted into one histogram, and the thresholds are read from it;
 * counting and reading must use the same number of bins.
 */
#include "scantools/engine/ball_threshold.h"

#include <algorithm>
#include <cmath>
#include <cstring>

BallSearchWindow BallCentreWindow(float x, float y, int radius, int width, int height) {
    const int cx = static_cast<int>(x), cy = static_cast<int>(y), reach = 4 * radius;
    // With radius 10 a centre at x 100 spans 60 to 140, but in an image 120 wide the right edge
    // stops at 109.
    return {std::max(10, cx - reach), std::min(height - 11, cy + reach),
            std::min(width - 11, cx + reach), std::max(10, cy - reach)};
}

void BallWindowHistogram(const CImg<unsigned short, float>& image, const BallSearchWindow* windows,
                         int windowCount, uint32_t* histogram, int bins) {
    std::fill(histogram, histogram + bins, 0u);
    if (image.rows == nullptr) return;
    for (int i = 0; i < windowCount; ++i) {
        const BallSearchWindow& w = windows[i];
        const int left = std::max(w.left, 0), right = std::min(w.right, image.width - 1);
        const int bottom = std::max(w.bottom, 0), top = std::min(w.top, image.height - 1);
        for (int y = bottom; y <= top; ++y) {
            const unsigned short* row = image.rows[y];
            for (int x = left; x <= right; ++x) {
                // Pixels in overlapping windows count once per window; with fewer than 256 bins
                // the brightest values are dropped.
                const int bin = row[x] >> 8;
                if (bin < bins) ++histogram[bin];
            }
        }
    }
}

bool BallThresholdFromHistogram(const uint32_t* h, int bins, int radius, int& lower, int& upper) {
    if (h == nullptr || bins < 1) return false;
    // The area of three discs: radius 10 gives 942 pixels.
    const double expected = std::trunc(radius * 3.1415926 * radius * 3.0);
    const int unit = 65535 / bins;
    int first = 0;
    while (first < bins && h[first] == 0) ++first;
    if (first == bins) return false;
    lower = first * unit;

    bool found = false;
    uint64_t sum = 0;
    uint32_t peak = 0;
    int peakBin = first, crossing = 0;
    for (int b = first; b < bins; ++b) {
        sum += h[b];
        if (h[b] > peak) {
            peak = h[b];
            peakBin = b;
        }
        if (static_cast<double>(sum) > expected) {
            crossing = b;
            upper = b * unit;
            found = true;
            break;
        }
    }
    // The valley is the lowest count after the peak, up to the crossing bin; it equals the peak
    // when the two coincide.
    uint32_t valley = peak;
    for (int b = peakBin + 1; b <= crossing; ++b) valley = std::min(valley, h[b]);

    // Stops two bins early because the rise test reads h[i + 2].
    for (int i = crossing + 1; i < bins - 2; ++i) {
        sum += h[i];
        if (static_cast<double>(sum) > 2 * expected) {
            upper = i * unit;
            return true;
        }
        // A rise needs three bins in a row above the one before them and a count over 1.2 times
        // the valley, so small ripples do not end the search: with a valley of 100, a count of 120
        // is still too low.
        if (h[i] < valley) {
            valley = h[i];
        } else if (h[i] > h[i - 1] && h[i + 1] > h[i - 1] && h[i + 2] > h[i - 1] &&
                   static_cast<float>(h[i]) > 1.2f * static_cast<float>(valley)) {
            upper = i * unit;
            return true;
        }
    }
    return found;
}
