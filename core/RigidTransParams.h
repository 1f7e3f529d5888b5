#pragma once
// A rigid transform as the registration stores it: shifts in voxels, then Euler angles in degrees
// (z, x', z''), then three scales. A record of nine floats, laid out as the transform files hold it.
#include <cstdint>

struct RigidTransParams {
    float shift[3] = {0, 0, 0};
    float angle[3] = {0, 0, 0};
    float scale[3] = {1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(RigidTransParams) == 36);
