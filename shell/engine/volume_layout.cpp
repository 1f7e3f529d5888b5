/*
 * Gives one buffer another's layout; the three fields are assigned after CopyGeometry, so that
 * call cannot overwrite them.
 */
#include "shell/engine/volume_layout.h"

void CopyVolumeLayout(const VolumeBuffer& source, VolumeBuffer& target) {
    target.CopyGeometry(source);
    target.samplesPerVoxel = source.samplesPerVoxel;
    target.stride = source.stride;
    target.alignment = source.alignment;
}
