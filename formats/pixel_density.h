#pragma once
// Pixels per metre of a pixel size as the image writers record it.
#include <cstdint>

// `size` in micrometres, or already in pixels per metre with `perMetre`; sizes below 1e-6 (and
// sizes that are not numbers) give 1, and the result saturates at the 32-bit field's limit.
inline int32_t PixelsPerMetre(float size, bool perMetre) {
    if (!(size >= 1e-6f)) return 1;
    const double value = perMetre ? size + 0.5 : 1000000.0 / size + 0.5;
    return value >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(value);
}
