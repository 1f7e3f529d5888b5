#pragma once
// The 3D registration's comparison of one plane of an 8-bit target with the reference, without
// writing the plane out: eight plane rows are sampled at once, one a vector lane, by the very
// arithmetic of SampleObliquePlane8 (the same start positions, the same additions along a row, the
// same single-precision mix, rounded half up), and their squared differences from the reference
// are summed in whole numbers. The evaluations spend nearly all their time here.
#include <cstdint>

#include "core/VolumeBuffer.h"
#include "core/vec3.h"

struct PlaneDifference8 {
    // The plane as the registration hands it to SampleObliquePlane8: through `point` along u and
    // v, width x height pixels, the default centre pixel, steps 1, interpolated, `offset`
    // subtracted.
    const VolumeBuffer* target = nullptr;
    vec3 point, axisU, axisV, offset;
    int width = 0, height = 0;
    // The reference samples compared with pixel (i, j): column x0 + i of row y0 + j of slice z.
    const VolumeBuffer* reference = nullptr;
    int x0 = 0, y0 = 0, z = 0;
};

// The exact sum of squared differences between SampleObliquePlane8's plane and the reference.
// `scratch` (width x height bytes) receives the last rows when the height is no multiple of
// eight. False, with nothing summed, where a pixel of the plane would fall on the target's outer
// layer or outside it (where the sampler's boundary rules apply), where the axes are refused, or
// where the volumes or the processor do not suit the vector walk: the caller then samples the
// plane itself.
bool PlaneSquaredSum8(const PlaneDifference8& job, uint8_t* scratch, uint64_t& sum);
