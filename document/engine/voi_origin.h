#pragma once
// Where VOI viewing's sub-volume starts along one axis: centred on the cursor's full-resolution
// voxel `centre`, `size` voxels long, kept inside the source's `sourceSize` voxels (against the
// upper edge by moving it down, against the lower edge at 0).
inline int VoiOriginAlong(int centre, int size, int sourceSize) {
    const int half = size / 2;
    int origin = centre < half - 1 ? 0 : centre - half + 1;
    if (origin + size > sourceSize) origin = sourceSize - size;
    return origin;
}
