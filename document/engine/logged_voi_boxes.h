#pragma once
// The VOI entry of a scan log as the boxes of the three orthogonal windows of a loaded volume of
// W x H x D voxels: transaxial W x H, coronal W x D, sagittal D x H. Windows count rows from the
// top, the entry counts y and z from the bottom of the volume.
#include <cstdint>

#include "platform/win_types.h"

struct OrthogonalBoxes {
    RECT transaxial{};
    RECT coronal{};
    RECT sagittal{};
};

// False, leaving `boxes` alone, unless the entry was made on a volume of nearly these sizes (its
// extent within 2 voxels in every axis) and its box lies inside this one (a negative size, which
// no log written by the program holds, does not). Start, size and extent
// are voxels x, y, z.
bool BoxesOfLoggedVoi(const int32_t start[3], const int32_t size[3], const int32_t extent[3],
                      int32_t W, int32_t H, int32_t D, OrthogonalBoxes& boxes);
