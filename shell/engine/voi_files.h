#pragma once
// The VOI box exchanged with VOI files: the scan log proposed for it, the box as a VOI
// definition in display voxels, and a loaded definition turned back into the three rectangles,
// scaled when it was made on a volume of other dimensions.
#include <cstdint>
#include <string>

#include "document/VoiStore.h"
#include "shell/engine/voi_box.h"

// The dataset's scan log: its path without the sequence number (`digits` digits) and the
// four-character extension, followed by ".log".
std::string ProposedVoiLog(const std::string& datasetPath, int32_t digits);

// The box of the rectangles (image W x H x D), with the voxel sizes and the views' pose.
VoiDefinition VoiFromRects(const VoiRects& r, int32_t W, int32_t H, int32_t D, const float voxel[3],
                           const RegPose& pose);

// What the person is told before a loaded VOI is used: empty when it fits as it is. `scale`
// gets W, H and D over the loaded sizes when those differ by more than 1, else 1.
std::string LoadedVoiReply(const VoiDefinition& voi, bool viewRotated, int32_t W, int32_t H,
                           int32_t D, float scale[3]);
VoiRects RectsFromLoadedVoi(const VoiDefinition& voi, const float scale[3], int32_t H, int32_t D);
