/*
 * Computes where the benchmark steps lie, interpolates the ROI position between them, and lays a
 * track out again when the spacing or the ROI size changes. A re-layout samples the old track
 * through the interpolation into temporary arrays and only then replaces the track's own arrays.
 * The track owns three raw arrays of nBenchmarks entries each, which are allocated and freed
 * together. Interpolation relies on the benchmark steps being in ascending order.
 */
#include "scantools/engine/gating_layout.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// A float that came from sizes and angles as a whole number, without the undefined conversion
// of a value outside the int range.
int32_t Truncate(float value) {
    // The negated test also catches NaN, which becomes 0. The limit 2147483520 is the largest
    // float below 2^31, so whatever reaches the cast fits an int32_t.
    if (!(value > -2147483520.0f)) return value != value ? 0 : INT32_MIN;
    if (value >= 2147483520.0f) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The shift that keeps the centre when a side of `pixels` becomes `newMm` millimetres.
int32_t CentreShift(int32_t pixels, float newMm, float pixelSizeMm) {
    if (!(pixelSizeMm > 0)) return 0;
    // A side of 100 pixels going to 40 mm at 0.5 mm per pixel becomes 80, so d is 20 and the
    // position moves by 10; growing by 20 pixels moves it by -10. A change of one pixel or less
    // moves nothing.
    const float d = static_cast<float>(pixels) - newMm / pixelSizeMm;
    if (d > 1) return Truncate(0.5f * d + 0.5f);
    if (d < -1) return Truncate(0.5f * d - 0.5f);
    return 0;
}

}  // namespace

int32_t GatingBenchmarkCount(int32_t steps, float stepDeg, float spacingDeg) {
    // For 180 steps of 1 degree at a spacing of 45 this is 181 / 45 + 1.5 = 5.52, cut to 5:
    // benchmarks at steps 0, 45, 90, 135 and 179.
    return Truncate((static_cast<float>(steps) * stepDeg + 1) / spacingDeg + 0.5f + 1);
}

int32_t GatingBenchmarkStep(int32_t index, int32_t count, int32_t steps, float stepDeg,
                            float spacingDeg) {
    if (index <= 0) return 0;
    // The last benchmark is pinned to the last step whatever its angle, so the final interval may
    // be shorter or longer than the spacing.
    if (index >= count - 1) return steps - 1;
    const int32_t step = Truncate(static_cast<float>(index) * spacingDeg / stepDeg + 0.5f);
    return std::min(step, steps - 1);
}

int32_t NearestSpacingLevel(float spacingDeg) {
    int32_t best = 0;
    // The strict comparison keeps the earlier level on a tie: 22.5 is 7.5 away from both 15 and 30
    // and gives level 0.
    for (int32_t level = 1; level < 5; ++level)
        if (std::fabs(spacingDeg - static_cast<float>(kGatingSpacingDeg[level])) <
            std::fabs(spacingDeg - static_cast<float>(kGatingSpacingDeg[best])))
            best = level;
    return best;
}

void FreeGatingRoiTrack(GatingRoiTrack& track) {
    delete[] track.pRoiX;
    delete[] track.pRoiY;
    delete[] track.pBenchmarkStep;
    track = GatingRoiTrack{};
}

// Only the arrays and their count are replaced; the sizes and other fields survive unless memory
// runs out, when the whole record is zeroed. A count below 1 drops the arrays but keeps those
// fields.
bool AllocateGatingRoiTrack(GatingRoiTrack& track, int32_t count) {
    delete[] track.pRoiX;
    delete[] track.pRoiY;
    delete[] track.pBenchmarkStep;
    // The pointers are cleared at once so that no later free sees the deleted arrays.
    track.pRoiX = track.pRoiY = track.pBenchmarkStep = nullptr;
    track.nBenchmarks = 0;
    if (count < 1) return false;
    const auto n = static_cast<size_t>(count);
    track.pRoiX = new (std::nothrow) int32_t[n]();
    track.pRoiY = new (std::nothrow) int32_t[n]();
    track.pBenchmarkStep = new (std::nothrow) int32_t[n]();
    if (!track.pRoiX || !track.pRoiY || !track.pBenchmarkStep) {
        FreeGatingRoiTrack(track);
        return false;
    }
    track.nBenchmarks = count;
    return true;
}

bool InterpolateGatingRoi(const GatingRoiTrack& track, int32_t step, int32_t& x, int32_t& y) {
    x = y = 0;
    if (track.nBenchmarks < 1 || !track.pRoiX || !track.pRoiY || !track.pBenchmarkStep)
        return false;
    const int32_t* at = track.pBenchmarkStep;
    if (step <= at[0]) {
        x = track.pRoiX[0];
        y = track.pRoiY[0];
        return true;
    }
    // Finds the first benchmark at or after the step. As the step lies beyond at[i - 1], the
    // divisor used below is positive.
    int32_t i = 1;
    while (i < track.nBenchmarks && at[i] < step) ++i;
    if (i == track.nBenchmarks) {
        x = track.pRoiX[i - 1];
        y = track.pRoiY[i - 1];
        return true;
    }
    const float t = static_cast<float>(step - at[i - 1]) / static_cast<float>(at[i] - at[i - 1]);
    const auto between = [t](int32_t a, int32_t b) {
        // Adding 0.5 before the cut rounds positive positions to the nearest pixel. Between x =
        // 100 at step 0 and 110 at step 45, step 9 gives t = 0.2 and 102.5, cut to 102.
        return Truncate(static_cast<float>(b - a) * t + static_cast<float>(a) + 0.5f);
    };
    x = between(track.pRoiX[i - 1], track.pRoiX[i]);
    y = between(track.pRoiY[i - 1], track.pRoiY[i]);
    return true;
}

int32_t ResampleGatingRoiTrack(GatingRoiTrack& track, int32_t level, const float* widthMm,
                               const float* heightMm) {
    if (track.iIntervalLevel > 4 || track.nFramesPerStep < 1 || track.nSteps < 1 ||
        track.nBenchmarks < 1 || track.nRoiHeight < 1 || track.nRoiWidth < 1 || level > 4 ||
        level < 0)
        return 0;
    const auto spacing = static_cast<float>(kGatingSpacingDeg[level]);
    const int32_t count = GatingBenchmarkCount(track.nSteps, track.fScanStepDeg, spacing);
    if (count == track.nBenchmarks) return count;
    if (count < 1) {
        FreeGatingRoiTrack(track);
        return 0;
    }

    int32_t dx = 0, dy = 0;
    if (widthMm != nullptr && heightMm != nullptr) {
        dx = CentreShift(track.nRoiWidth, *widthMm, track.fPixelSizeMm);
        dy = CentreShift(track.nRoiHeight, *heightMm, track.fPixelSizeMm);
    }
    // The new layout is built aside because the interpolation still reads the old arrays, which
    // the allocation further down deletes.
    std::vector<int32_t> xs, ys, steps;
    try {
        xs.resize(static_cast<size_t>(count));
        ys.resize(xs.size());
        steps.resize(xs.size());
    } catch (const std::bad_alloc&) {
        FreeGatingRoiTrack(track);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<size_t>(i);
        steps[k] = GatingBenchmarkStep(i, count, track.nSteps, track.fScanStepDeg, spacing);
        if (!InterpolateGatingRoi(track, steps[k], xs[k], ys[k])) {
            FreeGatingRoiTrack(track);
            return 0;
        }
        xs[k] += dx;
        ys[k] += dy;
    }
    if (!AllocateGatingRoiTrack(track, count)) return 0;
    std::copy(xs.begin(), xs.end(), track.pRoiX);
    std::copy(ys.begin(), ys.end(), track.pRoiY);
    std::copy(steps.begin(), steps.end(), track.pBenchmarkStep);
    track.iIntervalLevel = level;
    return count;
}

int32_t GatingRoiPixels(float mm, float pixelSizeMm) {
    const float value = mm / pixelSizeMm;
    // The negated test turns NaN, as from 0 / 0, into 0 along with negative sizes; the cap on the
    // next line keeps the cast within range.
    if (!(value > 0)) return 0;
    return value < 1e9f ? static_cast<int32_t>(value) : 1000000000;
}

void ResizeGatingRoi(GatingRoiTrack& track, float widthMm, float heightMm, bool keepCentre) {
    if (!(track.fPixelSizeMm > 0)) return;
    // The shifts need the old width and height, so they must be computed before the new sizes are
    // stored.
    if (keepCentre) {
        const int32_t dx = CentreShift(track.nRoiWidth, widthMm, track.fPixelSizeMm);
        const int32_t dy = CentreShift(track.nRoiHeight, heightMm, track.fPixelSizeMm);
        for (int32_t i = 0; i < track.nBenchmarks; ++i) {
            track.pRoiX[i] += dx;
            track.pRoiY[i] += dy;
        }
    }
    // Integer division drops the remainder: 103 pixels become 100.
    track.nRoiWidth = GatingRoiPixels(widthMm, track.fPixelSizeMm) / 4 * 4;
    track.nRoiHeight = GatingRoiPixels(heightMm, track.fPixelSizeMm);
}
