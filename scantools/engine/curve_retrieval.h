#pragma once
// The raw gating curve: for every frame of every rotation step, the sum of the projection's
// pixels inside the gating ROI (an ellipse inscribed in the ROI rectangle for shape 1).
#include <cstdint>
#include <string>
#include <vector>

#include "document/engine/gating_roi_track.h"
#include "scantools/engine/gating_frames.h"

class BlockReadProgress;

inline constexpr int32_t kCurveCancelled = 1000;

// Rows of the ellipse's mask, nRoiWidth x nRoiHeight bytes from the ROI's top row; 1 inside.
std::vector<uint8_t> EllipseMask(int32_t width, int32_t height);

// The raw sums, curve index step x frames + frame, minimum subtracted, into `curve` (resized).
// Each frame is read once, only the ROI's rows and columns (clipped to the picture). With a
// progress, Stop ends the call and every 20th step is shown. Returns 0, the number of
// failures (each ends the call) with their messages added to `errors`, or 1000 and up when
// stopped. Steps without a ROI position are reported and summed at (0, 0).
int32_t RetrieveGatingCurve(const GatingRoiTrack& track, const ListmodeNames& names,
                            GatingFrameReader& reader, BlockReadProgress* progress,
                            std::vector<float>& curve, std::string& errors);
