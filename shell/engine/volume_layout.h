#pragma once
#include "core/VolumeBuffer.h"

// Releases `target`, then gives it the geometry of `source` with its samples per voxel, row
// stride and alignment, but neither rows nor voxels: `target` describes `source` holding nothing.
void CopyVolumeLayout(const VolumeBuffer& source, VolumeBuffer& target);
