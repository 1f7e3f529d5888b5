#pragma once
// The grey palettes of the image files: entry k is grey k, or grey n - 1 - k when falling.
#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

inline void FillGreyRamp(RGBQUAD* palette, size_t entries, bool falling) {
    for (size_t k = 0; k < entries; ++k) {
        const auto v = static_cast<uint8_t>(falling ? entries - 1 - k : k);
        palette[k] = RGBQUAD{v, v, v, 0};
    }
}
