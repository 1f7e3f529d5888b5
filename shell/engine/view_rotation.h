#pragma once
// Positions and 3D-distance points carried through a turn of the orthogonal views. Volume
// positions are centred on the loaded volume, z stretched by the slice distance relative to the
// x voxel size, so a turn keeps the physical point.
#include <cstdint>
#include <vector>

#include "core/RegPose.h"
#include "document/engine/dist_point.h"

struct VoxelPosition {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// A position shown under `pose` in unturned volume voxels (r: z voxel size over x voxel size),
// and back.
VoxelPosition UnturnedPosition(const RegPose& pose, VoxelPosition p, int32_t width, int32_t height,
                               int32_t slices, float r);
VoxelPosition TurnedPosition(const RegPose& pose, VoxelPosition p, int32_t width, int32_t height,
                             int32_t slices, float r);

// Carries each point (loaded voxels) from the old view turn to the new one, snapped to the
// nearest voxel centre of the unturned grid; stops at the first point with a negative coordinate.
void RemapDistancePoints(std::vector<DistPoint>& points, const RegPose& oldPose,
                         const RegPose& newPose, int32_t width, int32_t height, int32_t slices,
                         float zRatio, float yRatio);

// The document keeps points in full-resolution pixels with z a sequence number; a turn works in
// loaded voxels. These convert between the two frames (down-sample factors per axis, the first
// sequence number and its step); a negative point, the end marker, is left as it is.
struct PointFrame {
    int32_t resize[3] = {1, 1, 1};
    int32_t seqFirst = 0;
    int32_t seqStep = 1;
};
void DistPointsToLoaded(std::vector<DistPoint>& points, const PointFrame& frame);
void DistPointsToDocument(std::vector<DistPoint>& points, const PointFrame& frame);

// The running in-plane angle after adding `angle`, folded into [0, 360).
float FoldedAngle(float sum);
