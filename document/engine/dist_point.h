#pragma once
// One reference point of the 3D-distance tool, in full-resolution dataset coordinates; z is the
// slice's sequence number. 32-bit, so sequence numbers above 32767 are kept as they are.
#include <cstdint>

struct DistPoint {
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t reserved;  // 0
};
static_assert(sizeof(DistPoint) == 16);
