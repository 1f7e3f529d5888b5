#pragma once
// The trilinear rule of one pixel of an oblique plane inside its buffer, shared by the per-pixel
// walk and the eight-lane one, which must give exactly the same values.
#include <cstddef>
#include <cstdint>

#include "core/plane_grid.h"

template <class T>
[[gnu::always_inline]] inline const T* VoxelAt(const PlaneGrid& g, int ix, int iy, int iz) {
    return reinterpret_cast<const T*>(g.base + size_t(iz - g.z.lo) * g.sliceBytes +
                                      size_t(iy - g.y.lo) * g.stride) +
           size_t(ix - g.x.lo) * size_t(g.samplesPerVoxel);
}

// The eight voxels around (x, y, z) mixed by the position's fractions (truncated toward zero),
// rounded half up; the voxel row iy + 1 lies one stride after row iy.
template <class T>
[[gnu::always_inline]] inline T Trilinear(const PlaneGrid& g, double x, double y, double z) {
    const int ix = int(x), iy = int(y), iz = int(z);
    const float fx = float(x - ix), fy = float(y - iy), fz = float(z - iz);
    const size_t rowStep = g.stride / sizeof(T);
    const T* p0 = VoxelAt<T>(g, ix, iy, iz);
    const T* p1 = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(p0) + g.sliceBytes);
    const float a00 = p0[0] + fx * (p0[1] - p0[0]);
    const float a01 = p0[rowStep] + fx * (p0[rowStep + 1] - p0[rowStep]);
    const float a10 = p1[0] + fx * (p1[1] - p1[0]);
    const float a11 = p1[rowStep] + fx * (p1[rowStep + 1] - p1[rowStep]);
    const float b0 = a00 + fy * (a01 - a00);
    const float b1 = a10 + fy * (a11 - a10);
    return static_cast<T>(b0 + fz * (b1 - b0) + 0.5f);
}
