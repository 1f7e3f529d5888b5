#pragma once
// The gating ROI track's geometry: where the benchmark steps lie for a spacing, the ROI between
// them, and the track laid out again at another spacing.
#include <cstdint>

#include "document/engine/gating_roi_track.h"

// Degrees between benchmarks for each spacing level; the panel and the automatic placement
// share it.
inline constexpr int32_t kGatingSpacingDeg[5] = {15, 30, 45, 60, 75};

// The number of benchmarks over `steps` rotation steps of `stepDeg` degrees, `spacingDeg` apart.
int32_t GatingBenchmarkCount(int32_t steps, float stepDeg, float spacingDeg);

// The rotation step of benchmark `index` of `count`: the first at step 0, the last at the last
// step, the others at the nearest step to their angle (never past the last step).
int32_t GatingBenchmarkStep(int32_t index, int32_t count, int32_t steps, float stepDeg,
                            float spacingDeg);

// The level whose spacing is nearest to `spacingDeg`, the lower one of two equally near.
int32_t NearestSpacingLevel(float spacingDeg);

// Frees the three arrays and zeroes the whole record.
void FreeGatingRoiTrack(GatingRoiTrack& track);

// Replaces the arrays by `count` zeroed entries each; false (track freed) when memory runs out.
bool AllocateGatingRoiTrack(GatingRoiTrack& track, int32_t count);

// The ROI's left column and top row (rows from the top of the projection) at `step`, linear
// between the benchmarks around it, the nearest end's position outside them. Both outputs are
// 0 and the result false for a track without benchmarks.
bool InterpolateGatingRoi(const GatingRoiTrack& track, int32_t step, int32_t& x, int32_t& y);

// Lays the benchmarks out at spacing `level`, carrying the positions over, shifted to keep the
// ROI's centre when the caller is about to change its size to the given millimetres (both or
// neither). The new benchmark count; 0 for a bad track or level (unchanged) or a failure while
// building (the track is then freed). A count equal to the present one changes nothing.
int32_t ResampleGatingRoiTrack(GatingRoiTrack& track, int32_t level, const float* widthMm,
                               const float* heightMm);

// Millimetres as whole pixels, truncated: 0 for none, at most 10^9.
int32_t GatingRoiPixels(float mm, float pixelSizeMm);

// The ROI at the given millimetres in pixels as the automatic configuration sizes it (the width
// rounded down to a multiple of 4), its positions moved to keep its centre when `keepCentre`
// (a re-layout with these sizes has moved them already).
void ResizeGatingRoi(GatingRoiTrack& track, float widthMm, float heightMm, bool keepCentre);
