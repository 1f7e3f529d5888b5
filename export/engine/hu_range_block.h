#pragma once
// The calibration block of a saved image whose grey values span [low, high] of the source:
// the Hounsfield values of those ends, from the source's slope and intercept over its data
// window and full scale.
#include "formats/PrivateImageBlock.h"

inline PrivateImageBlock HuRangeBlock(float low, float high, float slope, float intercept,
                                      float windowMin, float windowMax, float fullScale) {
    PrivateImageBlock block{};
    const float offset = slope * windowMin + intercept;
    const float scale = (slope * windowMax + intercept - offset) / fullScale;
    block.low = static_cast<int32_t>(low * scale + offset);
    block.high = static_cast<int32_t>(high * scale + offset);
    return block;
}
