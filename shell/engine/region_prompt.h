#pragma once
// The texts of the prompts in which a person types a region's exact position and size, and the
// reading of what was typed: as many whole numbers as the field asks for, the rest ignored.
// Shown and typed y and z offsets count from the image bottom.
#include <cstdint>
#include <string>

#include "platform/win_types.h"
#include "shell/engine/voi_box.h"

// True when the text starts with `count` whole numbers separated by white space, each within
// 32 bits.
bool ReadNumbers(const std::string& text, int32_t count, int32_t* out);

struct RegionPrompt {
    std::string title;
    std::string message;
    std::string label[2];
    std::string text[2];
    int32_t shown[6] = {};  // offset then size, as the prompt shows them
    int64_t extent[3] = {};  // the image's (or volume's, in source voxels) size in x, y, z
};

// What was typed, checked: `reply` collects the complaints (empty when the values apply). A
// region that misses the image, or whose edges do not fit in 32 bits, is refused: no drag could
// reach it again.
struct TypedRegion {
    std::string reply;
    int32_t value[6] = {};
};

// The 2D ROI in an image of W x H; `gating` when the gating ROI track is on.
RegionPrompt RoiPrompt(int32_t W, int32_t H, const RECT& roi, bool gating);
TypedRegion ReadTypedRoi(const RegionPrompt& prompt, const std::string& offset,
                         const std::string& size);
// The rectangle of typed offset (x, y) and size (w, h).
RECT RoiFromTyped(const TypedRegion& typed, int32_t H);

// The VOI box of a W x H x D volume in source voxels (resize factors per axis).
RegionPrompt VoiPrompt(int32_t W, int32_t H, int32_t D, const VoiRects& r, const int32_t resize[3]);
TypedRegion ReadTypedVoi(const RegionPrompt& prompt, const std::string& offset,
                         const std::string& size);
// The rectangles of typed source-voxel values, divided by the resize factors.
void ApplyTypedVoi(const TypedRegion& typed, const int32_t resize[3], int32_t H, int32_t D,
                   VoiRects& r);
