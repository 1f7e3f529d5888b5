/*
 * Carries voxel positions and distance points between view turns by centring them on the volume,
 * mapping them through a pose and rounding back to voxels. Points in the document's frame go
 * through DistPointsToLoaded, then RemapDistancePoints, then DistPointsToDocument, with the same
 * frame for both conversions. These loops change the list in place and stop at the first negative
 * coordinate, so entries after it keep their old values.
 */
#include "shell/engine/view_rotation.h"

#include <algorithm>

namespace {

int32_t Rnd(float v) { return static_cast<int32_t>(v + 0.5f); }

bool IsEnd(const DistPoint& p) { return p.x < 0 || p.y < 0 || p.z < 0; }

}  // namespace

namespace {

// The position as a vector from the volume's centre (z in x voxels) through one of the pose's two
// mappings, and back into voxels.
VoxelPosition Through(const RegPose& pose, bool toPose, VoxelPosition p, int32_t width,
                      int32_t height, int32_t slices, float r) {
    const float cx = (static_cast<float>(width) - 1) / 2, cy = (static_cast<float>(height) - 1) / 2;
    const float cz = (static_cast<float>(slices) * r - 1) / 2;
    const vec3 v(static_cast<float>(p.x) - cx, static_cast<float>(p.y) - cy,
                 static_cast<float>(p.z) * r - cz);
    vec3 u;
    if (toPose)
        pose.ToPoseCoords(u, v);
    else
        pose.FromPoseCoords(u, v);
    return {Rnd(u.x + cx), Rnd(u.y + cy), Rnd((u.z + cz) / r)};
}

}  // namespace

VoxelPosition UnturnedPosition(const RegPose& pose, VoxelPosition p, int32_t width, int32_t height,
                               int32_t slices, float r) {
    return Through(pose, false, p, width, height, slices, r);
}

VoxelPosition TurnedPosition(const RegPose& pose, VoxelPosition p, int32_t width, int32_t height,
                             int32_t slices, float r) {
    return Through(pose, true, p, width, height, slices, r);
}

void RemapDistancePoints(std::vector<DistPoint>& points, const RegPose& oldPose,
                         const RegPose& newPose, int32_t width, int32_t height, int32_t slices,
                         float zRatio, float yRatio) {
    const float cx = (static_cast<float>(width) - 1) / 2;
    const float cy = (static_cast<float>(height) * yRatio - 1) / 2;
    const float cz = (static_cast<float>(slices) * zRatio - 1) / 2;
    for (DistPoint& p : points) {
        if (IsEnd(p)) break;
        const vec3 v(static_cast<float>(p.x) - cx, static_cast<float>(p.y) * yRatio - cy,
                     static_cast<float>(p.z) * zRatio - cz);
        vec3 u;
        oldPose.FromPoseCoords(u, v);
        // Rounding happens in voxel units and is then stretched back: with yRatio 2, a y of 7.2
        // becomes 3.6, rounds to 4 and returns as 8.
        const vec3 snapped(static_cast<float>(Rnd(u.x + cx)) - cx,
                           static_cast<float>(Rnd((u.y + cy) / yRatio)) * yRatio - cy,
                           static_cast<float>(Rnd((u.z + cz) / zRatio)) * zRatio - cz);
        vec3 t;
        newPose.ToPoseCoords(t, snapped);
        p.x = Rnd(t.x + cx);
        p.y = Rnd((t.y + cy) / yRatio);
        p.z = Rnd((t.z + cz) / zRatio);
    }
}

void DistPointsToLoaded(std::vector<DistPoint>& points, const PointFrame& frame) {
    const int32_t step = std::max(1, frame.seqStep);
    for (DistPoint& p : points) {
        if (IsEnd(p)) break;
        p.x /= std::max(1, frame.resize[0]);
        p.y /= std::max(1, frame.resize[1]);
        // Integer division drops remainders, so a round trip need not restore the point: with
        // first number 10, step 2 and factor 3, z 25 becomes 2 here and returns as 22.
        p.z = (p.z - frame.seqFirst) / step / std::max(1, frame.resize[2]);
    }
}

void DistPointsToDocument(std::vector<DistPoint>& points, const PointFrame& frame) {
    const int32_t step = std::max(1, frame.seqStep);
    for (DistPoint& p : points) {
        if (IsEnd(p)) break;
        p.x *= std::max(1, frame.resize[0]);
        p.y *= std::max(1, frame.resize[1]);
        p.z = p.z * std::max(1, frame.resize[2]) * step + frame.seqFirst;
    }
}

// The upper fold must follow the lower one: in float, -1e-6 plus 360 rounds to exactly 360, which
// the second loop then brings to 0. Sums should be finite and only some turns out of range, as
// each pass removes one turn.
float FoldedAngle(float sum) {
    while (sum < 0) sum += 360;
    while (sum >= 360) sum -= 360;
    return sum;
}
