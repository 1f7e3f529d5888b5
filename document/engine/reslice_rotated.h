#pragma once
// The three orthogonal planes of any volume through a centre, a view pose and a rigid transform:
// how the registration shows registered volumes.
#include <cstdint>
#include <string>

#include "core/MemManager.h"
#include "core/RegPose.h"
#include "core/VolumeBuffer.h"
#include "core/RigidTransParams.h"
#include "core/vec3.h"

// The volume as its caller describes it: width x height x slices voxels of `samples` (1 grey,
// 2 meaning 16-bit samples, 3 colour), the centre of its slices, its pixel sizes, and either its
// voxels in memory (slice after slice, rows packed) or a page store.
struct ResliceVolume {
    int32_t width = 0;
    int32_t height = 0;
    int32_t slices = 0;
    int32_t samples = 1;
    float centreX = 0;
    float centreY = 0;
    float pixelX = 1;
    float pixelY = 1;
    float pixelZ = 1;
    void* data = nullptr;
    MemManager* pages = nullptr;
};

// Output plane sizes replacing the volume's own: width, height, depth.
struct ResliceOutputSize {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
};

// Cuts the transaxial (X x Y), coronal (X x Z) and sagittal (Y x Z) planes given (null: not
// wanted) through `centre` (voxels). From a page store only a view turned about z alone, without
// transform, can be cut. Returns the last sampling's result (1); 0 with `message` after an error,
// or when `cancel` was raised. `progress` receives percent done.
int ResliceRotated(const ResliceVolume& volume, std::string& message, vec3 centre,
                   const RegPose& view, const RigidTransParams& transform, void* transaxial,
                   void* coronal, void* sagittal, int* progress, const int* cancel,
                   const ResliceOutputSize* sizes);

// What ResliceRotated works out before it samples: the transform's turn and shift in grid terms
// and where the planes cross for a given centre.
struct ResliceGeometry {
    ResliceGeometry(const ResliceVolume& volume, const RegPose& view,
                    const RigidTransParams& transform);
    // The point the planes cross at for `centre` (voxels), as ResliceRotated cuts them.
    vec3 PlaneCentre(vec3 centre) const;

    ResliceVolume volume;
    RegPose view;
    float ry = 1, rz = 1;  // y and z pixel sizes over x's
    RegPose turn;          // the transform's rotation
    bool rotated = false, shifted = false;
    vec3 shift;  // the transform's shift, turned with it
};

// ResliceRotated's sampling of voxels in memory, set up once for callers that cut many planes of
// one volume through one view and transform: a sweep of the transaxial planes cuts each plane
// exactly as ResliceRotated would, without wrapping the voxels again for every plane.
class ResliceSampler {
public:
    ResliceSampler(const ResliceVolume& volume, const RegPose& view,
                   const RigidTransParams& transform);
    // False, with ResliceRotated's message, when the volume has no voxels in memory.
    bool Prepare(std::string& message);
    const ResliceGeometry& Geometry() const { return geometry_; }
    // Plane 0 transaxial (width x height), 1 coronal (width x depth), 2 sagittal (height x
    // depth) through the crossing point `planeCentre` (PlaneCentre of the centre): the whole
    // plane on every core, or rows [firstRow, endRow) on this thread.
    int Cut(int plane, vec3 planeCentre, void* out, const ResliceOutputSize* sizes) const;
    int CutRows(int plane, vec3 planeCentre, void* out, const ResliceOutputSize* sizes,
                int firstRow, int endRow) const;

private:
    int Sample(int plane, vec3 planeCentre, void* out, const ResliceOutputSize* sizes, int firstRow,
               int endRow, bool wholePlane) const;

    ResliceGeometry geometry_;
    VolumeBuffer wrapped_;
    vec3 axes_[3];
};
