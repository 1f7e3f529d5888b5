/*
 * Fills a working image in which balls are set pixels on a 0 background, then finds balls in it in
 * one of two ways. ScanForBalls walks the whole image and tries the set pixels it meets as seeds;
 * TrackBalls starts from three carried centres and looks near them. Both go through FindBallBlob,
 * which erases what it counts, so the working image is used up and must be filled again before
 * another search. Centres leave as text in the form that ParseBallEntry reads.
 */
#include "scantools/engine/ball_scan.h"

#include <algorithm>
#include <cmath>

#include "platform/c_locale.h"
#include "scantools/engine/ball_blobs.h"
#include "scantools/engine/ball_position_file.h"

namespace {

// Resolved here as well as in FindBallBlob, because TrackOne sizes its window by it.
int EffectiveMaximum(const BallSearchLimits& limits) {
    return limits.maxPixels > limits.minPixels ? limits.maxPixels
                                               : static_cast<int>(3.0 * limits.minPixels);
}

uint8_t PixelOrZero(const BallImage& work, int x, int y) {
    return x >= 0 && x < work.width && y >= 0 && y < work.height ? work.rows[y][x] : 0;
}

int64_t ColumnSum(const BallImage& work, int x, int y0, int y1) {
    if (x < 0 || x >= work.width) return 0;
    int64_t sum = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, work.height); ++y) sum += work.rows[y][x];
    return sum;
}

int64_t RowSum(const BallImage& work, int y, int x0, int x1) {
    if (y < 0 || y >= work.height) return 0;
    int64_t sum = 0;
    const uint8_t* row = work.rows[y];
    for (int x = std::max(x0, 0); x < std::min(x1, work.width); ++x) sum += row[x];
    return sum;
}

// The seed moved to the column and then the row of the most ball pixels around it.
POINT Recentre(const BallImage& work, POINT p, const BallSearchLimits& limits, int hw) {
    const int stride = work.width, height = work.height;
    const int xa = std::max(0, static_cast<int>(p.x) - hw);
    const int xb = std::min(stride, static_cast<int>(p.x) + hw);
    int ya, yb;
    if (limits.xrf) {
        ya = std::max(0, static_cast<int>(p.y) - 100);
        yb = std::min(height, static_cast<int>(p.y) + 100);
    } else {
        const float q = std::sqrt(static_cast<float>(limits.minPixels));
        ya = static_cast<int>(std::max(0.0f, static_cast<float>(p.y) - q));
        yb = static_cast<int>(std::min(static_cast<float>(height), static_cast<float>(p.y) + q));
    }
    int bestX = p.x;
    // Starting from the seed's own column means that only a strictly larger sum moves it. The row
    // search below starts from 0 instead, so there the first row with the largest sum wins.
    int64_t best = ColumnSum(work, p.x, ya, yb);
    for (int x = xa; x < xb; ++x) {
        const int64_t sum = ColumnSum(work, x, ya, yb);
        if (sum > best) {
            best = sum;
            bestX = x;
        }
    }
    const int reach = limits.xrf ? 100 : hw;
    const int ca = std::max(0, bestX - reach), cb = std::min(stride, bestX + reach);
    int bestY = p.y;
    best = 0;
    for (int y = ya; y < yb; ++y) {
        const int64_t sum = RowSum(work, y, ca, cb);
        if (sum > best) {
            best = sum;
            bestY = y;
        }
    }
    return {bestX, bestY};
}

// Whether any of the nine probes is set: of column `along` at the rows around the seed's (row
// false), or of row `along` at the columns around the seed's (row true).
bool AnyProbe(const BallImage& work, POINT seed, int along, bool row, const int* offsets) {
    const int centre = row ? seed.x : seed.y;
    auto at = [&](int across) {
        return row ? PixelOrZero(work, across, along) : PixelOrZero(work, along, across);
    };
    if (at(centre) > 0) return true;
    for (int i = 0; i < 4; ++i)
        if (at(centre + offsets[i]) > 0 || at(centre - offsets[i]) > 0) return true;
    return false;
}

int TrackOne(BallImage& work, float cx, float cy, const BallSearchLimits& limits, int hw,
             float& x, float& y) {
    POINT seed = {static_cast<int>(cx), static_cast<int>(cy)};
    // A seed already on a set pixel is kept, except with xrf, where it is recentred regardless.
    if (limits.xrf || PixelOrZero(work, seed.x, seed.y) == 0)
        seed = Recentre(work, seed, limits, hw);
    const int maximum = EffectiveMaximum(limits);
    // With a maximum of 900 pixels side is 60, and the probes below lie 5, 10, 15 and 20 pixels
    // from the seed. A round ball of 900 pixels is about 34 across, so the window is wider than
    // the ball.
    const int side = 2 * static_cast<int>(std::sqrt(static_cast<float>(maximum)));
    if (limits.xrf) {
        POINT origin = {std::max(0, static_cast<int>(seed.x) - side / 2),
                        std::max(0, static_cast<int>(seed.y) - side / 2)};
        if (origin.x + 200 >= work.width) origin.x = work.width - 201;
        if (origin.y + 200 >= work.height) origin.y = work.height - 201;
        const SIZE size = {200, 200};
        // The count check is off, so 250, 0 and 101 do not affect the result, and the centre is
        // weighted by pixel value.
        return FindBallBlob(work, x, y, seed, 250, 0, &origin, &size, 101, nullptr, false, true);
    }
    const int t = side / 3;
    const int offsets[4] = {static_cast<int>(0.25 * t), static_cast<int>(0.5 * t),
                            static_cast<int>(0.75 * t), t};
    // Walks to the first column where none of the nine probes is set, which becomes the window's
    // left edge. A ball at the image edge ends the walk at -1, which FindBallBlob clamps to 0.
    int left = seed.x;
    while (left >= 0 && AnyProbe(work, seed, left, false, offsets)) --left;
    int bottom = seed.y;
    while (bottom >= 0 && AnyProbe(work, seed, bottom, true, offsets)) --bottom;
    const POINT origin = {left, bottom};
    const SIZE size = {side, side};
    // Tracking accepts smaller balls than a scan does: 500 gives 400. For sem the count check is
    // off and the limits do not apply. The 101 passed below is outside 1 to 100 and turns the
    // shape test off.
    const int minimum = limits.minPixels * 80 / (limits.sem ? 200 : 100);
    return FindBallBlob(work, x, y, seed, minimum, maximum, &origin, &size, 101, nullptr,
                        !limits.sem, false);
}

}  // namespace

// The rows of bits follow each other without padding. Without xrf the values are inverted, so only
// an input of 255 becomes background.
void FillBallWorkingImage(BallImage& work, const uint8_t* bits, bool xrf) {
    const size_t stride = static_cast<size_t>(work.width);
    for (int y = 0; y < work.height; ++y) {
        const uint8_t* in = bits + stride * static_cast<size_t>(y);
        uint8_t* out = work.rows[y];
        if (xrf)
            std::copy(in, in + stride, out);
        else
            for (size_t x = 0; x < stride; ++x) out[x] = static_cast<uint8_t>(255 - in[x]);
    }
    if (!xrf) return;
    work.BoxCar(10, 0, 0);
    uint8_t top = 0;
    for (int y = 0; y < work.height; ++y)
        top = std::max(top, *std::max_element(work.rows[y], work.rows[y] + stride));
    // Taken from the peak after BoxCar: top 200 gives 10, and pixels up to 10 become background.
    // Below a peak of 20 the cut is 0 and nothing changes.
    const uint8_t cut = top / 20;
    for (int y = 0; y < work.height; ++y)
        for (size_t x = 0; x < stride; ++x)
            if (work.rows[y][x] <= cut) work.rows[y][x] = 0;
}

int BallRecentringHalfWidth(int stride, int projectionCount) {
    // A dataset of one projection has no half turn to divide by: the whole row is reachable.
    const int half = std::max(1, projectionCount / 2);
    // A stride of 1000 and 100 projections give 1500 / 50 = 30; with 360 projections it would be
    // 8, and the floor of 20 applies.
    return std::max(20, static_cast<int>(stride * 1.5 / half));
}

int TrackBalls(BallImage& work, const BallCentres& carried, const BallSearchLimits& limits,
               int halfWidth, std::string& entry) {
    int balls = 0;
    for (int i = 0; i < 3; ++i) {
        float xy[2] = {0, 0};
        // A ball found is erased before the next search, so the same pixels cannot serve two
        // balls. A lost ball appends no text and leaves no mark of which one it was; only a return
        // of 3 means a full set.
        if (TrackOne(work, carried.v[2 * i], carried.v[2 * i + 1], limits, halfWidth, xy[0],
                     xy[1]) > 0) {
            entry += BallEntryText(xy, 1);
            ++balls;
        }
    }
    return balls;
}

int ScanForBalls(BallImage& work, const BallSearchLimits& limits, bool singleProjection,
                 std::string& found, std::string& details) {
    const int minimum = limits.sem ? limits.minPixels / 2 : limits.minPixels;
    int balls = 0;
    for (int y = 0; y < work.height; ++y) {
        uint8_t* row = work.rows[y];
        for (int x = 0; x < work.width; ++x) {
            // Reads the live image, so pixels that FindBallBlob erased further along this row or
            // below are skipped.
            if (row[x] == 0) continue;
            float xy[2] = {0, 0};
            int rejected = -1;
            const int result = FindBallBlob(work, xy[0], xy[1], {x, y}, minimum,
                                            limits.maxPixels, nullptr, nullptr, 40, &rejected,
                                            true, false);
            if (result > 0) {
                const std::string part = BallEntryText(xy, 1);
                found += part;
                ++balls;
                if (!singleProjection) details += part;
            }
            if (!singleProjection) continue;
            // The seed is set and inside the image, so -1 can only mean failed memory here. The
            // break leaves this row; the next one is still scanned.
            if (result < 0) {
                details += "\nFailed!";
                break;
            }
            // Specks of up to half the minimum go unreported: with minPixels 100 the report starts
            // at 51 pixels. A blob refused for its shape leaves rejected at -1 and is not reported
            // either.
            if (result == 0 && 2 * rejected > limits.minPixels)
                details += FormatC("\nNo valid ball around (%d, %d): %d pixels ( not within [%d, %d]!",
                                   x, y, rejected, limits.minPixels, limits.maxPixels);
            else if (result > 0)
                details += FormatC("\nValid ball found at (%.3f, %.3f) with %d pixels!",
                                   double(xy[0]), double(xy[1]), result);
        }
    }
    return balls;
}
