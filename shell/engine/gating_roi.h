#pragma once
// The 2D window's ROI handed to the gating track: the benchmark placed on the current projection
// takes the ROI's left and top (both the window's ROI and the track count rows from the picture's
// top), the track the ROI's size.
#include <cstdint>

#include "document/engine/gating_roi_track.h"
#include "platform/win_types.h"

// False, and nothing stored, when the track has no benchmark on `projection`.
bool StoreGatingRoi(GatingRoiTrack& track, int32_t projection, const RECT& roi);
