#pragma once
// The orthogonal views of the registration volumes of one side: the planes through the
// cross-hair, or the maximum-intensity projections of the whole transformed volume.
#include "core/RegPose.h"
#include "core/vec3.h"
#include "document/engine/registration_volume.h"
#include "document/engine/reslice_rotated.h"
#include "document/engine/slice_block_reader.h"

inline constexpr int kRegistrationChannels = 8;

// Fills, for each channel whose volume and transaxial buffer are both given, its transaxial
// (X x Y), coronal (X x Z) and sagittal (Y x Z) buffers in the volume's pixel type; a coronal or
// sagittal table or entry that is null is not produced. All volumes have the first one's size
// and type. Mode 0: the planes through `position` (voxels); mode 1: the projections, for a single
// channel only (the transaxial buffer is the plane of each slice as it is swept). The rotation
// and the shift (preview voxels) turn and move the volume as ResliceRotated does. Progress and
// Stop go through `progress` when given; Stop ends a projection sweep, which then does not
// count. Returns the number of channels produced. Mode 0 only: `planeSize` replaces the planes'
// own sizes, each plane then centred on `position` as before; `wrapped` gives each channel's
// voxels with their row table laid once, for a caller cutting plane after plane.
int ExtractRegistrationViews(vec3 position, const Img3DRecord* const volumes[],
                             const RegPose* rotation, void* const transaxial[],
                             void* const coronal[], void* const sagittal[], const vec3* shift,
                             BlockReadProgress* progress, int mode,
                             const ResliceOutputSize* planeSize = nullptr,
                             VolumeBuffer* const wrapped[] = nullptr);
