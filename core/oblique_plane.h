#pragma once
// Sampling of a volume along an arbitrary plane: the registration, the document's reslicing of a
// rotated volume and the savers all cut oblique planes this way.
#include <cstdint>

#include "core/VolumeBuffer.h"
#include "core/plane_grid.h"
#include "core/vec3.h"
#include "platform/win_types.h"

// Samples the plane through `centre` spanned by axisU and axisV into out (w x h samples, three
// per pixel for colour volumes; size null: the volume's width and height). The centre pixel
// (centreColumn, centreRow; null: the middle) shows the point of the plane nearest the volume's
// rotation centre; stepU and stepV are the output pixel sizes in X voxels. Positions are in grid
// coordinates, Y and Z scaled by the volume's scales; shift is subtracted from every position.
// Every output sample is written: points outside the buffer, or positions that are not numbers
// (a zero step or scale), give 0. Returns 0 and writes nothing when the axes are not
// perpendicular.
int SampleObliquePlane8(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                        uint8_t* out, const SIZE* size, const float* centreColumn,
                        const float* centreRow, float stepU, float stepV, int interpolate,
                        const vec3* shift);
int SampleObliquePlane16(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                         uint16_t* out, const SIZE* size, const float* centreColumn,
                         const float* centreRow, float stepU, float stepV, int interpolate,
                         const vec3* shift);

// Where those samplers put pixel (i, j) of the plane, in grid voxels: callers that sample the
// same plane their own way start from exactly the same positions.
PlaneSteps ObliquePlaneSteps(const VolumeBuffer& volume, vec3 centre, vec3 axisU, vec3 axisV,
                             int w, int h, const float* centreColumn, const float* centreRow,
                             float stepU, float stepV, const vec3* shift);

// True when sampling that plane (same arguments as the samplers) only copies whole rows of
// voxels: a plane along the volume's rows at whole voxel positions, which one core cuts as fast
// as memory allows.
bool ObliquePlaneCopiesRows(const VolumeBuffer& volume, vec3 centre, vec3 axisU, vec3 axisV,
                            const SIZE* size, const float* centreColumn, const float* centreRow,
                            float stepU, float stepV, int interpolate, const vec3* shift);

// Rows [firstRow, endRow) of the same plane, on the calling thread: out is the whole plane's
// buffer, and the rows hold exactly what the whole plane's sampling puts there. Callers that cut
// many planes at once sample the same rows of neighbouring planes together, whose voxels then
// stay in the cache.
int SampleObliquePlaneRows8(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                            uint8_t* out, const SIZE* size, const float* centreColumn,
                            const float* centreRow, float stepU, float stepV, int interpolate,
                            const vec3* shift, int firstRow, int endRow);
int SampleObliquePlaneRows16(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                             uint16_t* out, const SIZE* size, const float* centreColumn,
                             const float* centreRow, float stepU, float stepV, int interpolate,
                             const vec3* shift, int firstRow, int endRow);

// A slab of `thickness` planes one slice apart around centre.z, reduced to their maximum
// (type 1), minimum (2) or rounded mean (other types). Thickness below 2 samples one plane.
int GetObliqueSlab8(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV, uint8_t* out,
                    const SIZE* size, const float* centreColumn, const float* centreRow,
                    float stepU, float stepV, int interpolate, const vec3* shift, int32_t thickness,
                    int32_t type);
