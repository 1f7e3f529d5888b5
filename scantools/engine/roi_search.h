#pragma once
// The automatic placement of the gating ROI: on every benchmark the ROI moves to where the
// frames of four neighbouring rotation steps differ most from one another.
#include <cstdint>
#include <functional>

#include "document/engine/gating_roi_track.h"
#include "scantools/engine/gating_frames.h"

class BlockReadProgress;

// Adds (A - B)^2 / min(A, B), the integer quotient (nothing where the smaller value is 0), for
// the pixels two or more away from every edge. `a` and `b` are bottom-up frames, `map` counts
// rows from the picture's top.
void AddFrameDifference(const uint16_t* a, const uint16_t* b, int32_t width, int32_t height,
                        float* map);

// The map as 16 bits over 0 .. its maximum, with everything below the noise floor (from the mode
// of the upper bytes) set to 0. False when the map is flat.
bool ThresholdDifferenceMap(const float* map, int32_t width, int32_t height, uint16_t* out);

// The window of roiWidth x roiHeight whose sum weighted by the search kernel is the first
// strictly largest, over window rows in steps of 2; (0, 0) when no sum is above 0. False when
// the progress's Stop was pressed (checked before every window row).
bool FindMovingWindow(const uint16_t* map, int32_t width, int32_t height, int32_t roiWidth,
                      int32_t roiHeight, BlockReadProgress* progress, int32_t& x, int32_t& y);

// The first of the (at most) four steps searched for the benchmark at `step`.
int32_t FirstSearchStep(int32_t step, int32_t steps);

// Searches every benchmark of a laid-out track whose positions are centred. A failed benchmark
// goes to (width / 3, height / 3) when first, else to its predecessor's place; once Stop is
// seen the rest keep their centred positions. `shown` is called after each benchmark placed.
// True when stopped.
bool SearchGatingRoiTrack(GatingRoiTrack& track, const ListmodeNames& names,
                          GatingFrameReader& reader, BlockReadProgress* progress,
                          const std::function<void(int32_t benchmark)>& shown);
