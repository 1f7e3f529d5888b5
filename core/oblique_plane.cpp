#include "core/oblique_plane.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/band_pool.h"
#include "core/plane_bands.h"

PlaneSteps ObliquePlaneSteps(const VolumeBuffer& vol, vec3 c, vec3 u, vec3 v, int w, int h,
                   const float* centreColumn, const float* centreRow, float su, float sv,
                   const vec3* shift) {
    u.Normalize();
    v.Normalize();
    const double sy = vol.scaleY, sz = vol.scaleZ;
    PlaneSteps s;
    s.ux = double(u.x) * su;
    s.uy = double(u.y) * su / sy;
    s.uz = double(u.z) * su / sz;
    s.vx = double(v.x) * sv;
    s.vy = double(v.y) * sv / sy;
    s.vz = double(v.z) * sv / sz;
    const double rx = double(c.x) - vol.centreX;
    const double ry = (double(c.y) - vol.centreY) * sy;
    const double rz = (double(c.z) - vol.centreZ) * sz;
    const double kc = centreColumn ? *centreColumn : w * 0.5;
    const double kr = centreRow ? *centreRow : h * 0.5;
    const double a = -(u.x * rx + u.y * ry + u.z * rz) / su - kc;
    const double b = -(v.x * rx + v.y * ry + v.z * rz) / sv - kr;
    s.x0 = c.x + a * s.ux + b * s.vx;
    s.y0 = c.y + a * s.uy + b * s.vy;
    s.z0 = c.z + a * s.uz + b * s.vz;
    if (shift) {
        s.x0 -= shift->x;
        s.y0 -= shift->y;
        s.z0 -= shift->z;
    }
    return s;
}

namespace {

// The grid indices of an axis of n voxels whose first lies at `offset` (truncated). The bounds,
// formed in single precision, never reach past the buffer, even where that precision cannot
// hold the grid position exactly. False when the axis is empty or lies beyond int.
bool RangeOf(int32_t n, float offset, AxisRange& a) {
    if (n <= 0 || !(std::fabs(offset) + double(n) < 2147483000.0)) return false;
    a.lo = int(offset);
    a.last = std::min(int(float(n - 1) + offset), a.lo + n - 1);
    a.end = std::min(int(float(n) + offset), a.lo + n);
    return true;
}

// The axis (0 x, 1 y, 2 z) along which a step moves exactly one voxel and nowhere else; -1 when
// there is none.
int UnitAxis(double dx, double dy, double dz) {
    if ((dx != 0) + (dy != 0) + (dz != 0) != 1) return -1;
    if (dx == 1 || dx == -1) return 0;
    if (dy == 1 || dy == -1) return 1;
    if (dz == 1 || dz == -1) return 2;
    return -1;
}

bool Whole(double p) { return std::fabs(p) < 1e9 && std::floor(p) == p; }

// True when every pixel of the plane lies exactly on a voxel and neighbouring pixels on
// neighbouring voxels, so that sampling is copying: planes along the volume's axes at whole
// voxel positions. Nearest sampling rounds the fixed depth itself, so only the interpolation
// needs that whole too.
bool CopiesVoxels(const PlaneGrid& g) {
    const PlaneSteps& s = g.steps;
    const int a = UnitAxis(s.ux, s.uy, s.uz), b = UnitAxis(s.vx, s.vy, s.vz);
    if (!g.runs || a < 0 || b < 0 || a == b) return false;
    const double start[3] = {s.x0, s.y0, s.z0};
    const int depth = 3 - a - b;
    for (int k = 0; k < 3; ++k)
        if ((k != depth || g.interpolate) && !Whole(start[k])) return false;
    return true;
}

// False when the volume has nothing to sample.
bool GridOf(const VolumeBuffer& vol, const PlaneSteps& steps, int w, int spv, bool interpolate,
            PlaneGrid& g) {
    if (!vol.rows || !vol.data || !RangeOf(vol.width, vol.offsetX, g.x) ||
        !RangeOf(vol.height, vol.offsetY, g.y) || !RangeOf(vol.slices, vol.offsetZ, g.z))
        return false;
    g.steps = steps;
    g.base = static_cast<const uint8_t*>(vol.data);
    g.stride = size_t(vol.stride);
    g.sliceBytes = g.stride * size_t(vol.height);
    g.samplesPerVoxel = spv;
    g.width = w;
    g.interpolate = interpolate && spv == 1;
    // The untested stretches need truncation to be the floor there.
    g.runs = g.x.lo >= 0 && g.y.lo >= 0 && g.z.lo >= 0;
    g.axisCopy = CopiesVoxels(g);
    return true;
}

bool RowCopies(const PlaneGrid& g) { return g.axisCopy && g.steps.ux == 1; }

// Rows [firstRow, endRow) of the plane (clamped to its height); on all cores when `pooled` and
// the plane is large, else on this thread.
template <class T>
int SamplePlane(const VolumeBuffer* vol, vec3 c, vec3 u, vec3 v, T* out, const SIZE* size,
                const float* centreColumn, const float* centreRow, float su, float sv,
                int interpolate, const vec3* shift, int firstRow, int endRow, bool pooled) {
    if (std::fabs(vec3::Dot(u, v)) > 0.001f) return 0;
    const int w = size ? size->cx : vol->width;
    const int h = size ? size->cy : vol->height;
    const int j0 = std::max(firstRow, 0), j1 = std::min(endRow, h);
    if (w <= 0 || j1 <= j0) return 1;
    const int spv = vol->samplesPerVoxel == 3 ? 3 : 1;
    PlaneGrid g;
    const PlaneSteps steps = ObliquePlaneSteps(*vol, c, u, v, w, h, centreColumn, centreRow, su, sv, shift);
    if (!GridOf(*vol, steps, w, spv, interpolate != 0, g)) {
        const size_t row = size_t(w) * size_t(spv);
        std::memset(out + size_t(j0) * row, 0, sizeof(T) * row * size_t(j1 - j0));
        return 1;
    }
    // Small planes (the registration samples thousands of them) and copies of whole rows (as
    // fast as memory on one core) on this thread; other large ones on all cores, each taking
    // the next band as it is free, so that bands that miss the volume do not leave cores idle.
    constexpr int kBandRows = 16;
    if (!pooled || RowCopies(g) || int64_t(w) * (j1 - j0) < (int64_t(1) << 18)) {
        SamplePlaneRows(g, out, j0, j1);
    } else {
        BandPool::Shared().Run(j1 - j0, kBandRows,
                               [&](int b0, int b1) { SamplePlaneRows(g, out, j0 + b0, j0 + b1); });
    }
    return 1;
}

}  // namespace

bool ObliquePlaneCopiesRows(const VolumeBuffer& volume, vec3 centre, vec3 axisU, vec3 axisV,
                            const SIZE* size, const float* centreColumn, const float* centreRow,
                            float stepU, float stepV, int interpolate, const vec3* shift) {
    if (std::fabs(vec3::Dot(axisU, axisV)) > 0.001f) return false;
    const int w = size ? size->cx : volume.width;
    const int h = size ? size->cy : volume.height;
    PlaneGrid g;
    return GridOf(volume,
                  ObliquePlaneSteps(volume, centre, axisU, axisV, w, h, centreColumn, centreRow,
                                    stepU, stepV, shift),
                  w, volume.samplesPerVoxel == 3 ? 3 : 1, interpolate != 0, g) &&
           RowCopies(g);
}

int SampleObliquePlane8(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                        uint8_t* out, const SIZE* size, const float* centreColumn,
                        const float* centreRow, float stepU, float stepV, int interpolate,
                        const vec3* shift) {
    return SamplePlane(volume, centre, axisU, axisV, out, size, centreColumn, centreRow, stepU,
                       stepV, interpolate, shift, 0, INT_MAX, true);
}

int SampleObliquePlane16(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                         uint16_t* out, const SIZE* size, const float* centreColumn,
                         const float* centreRow, float stepU, float stepV, int interpolate,
                         const vec3* shift) {
    return SamplePlane(volume, centre, axisU, axisV, out, size, centreColumn, centreRow, stepU,
                       stepV, interpolate, shift, 0, INT_MAX, true);
}

int GetObliqueSlab8(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV, uint8_t* out,
                    const SIZE* size, const float* centreColumn, const float* centreRow,
                    float stepU, float stepV, int interpolate, const vec3* shift, int32_t thickness,
                    int32_t type) {
    if (thickness < 2)
        return SampleObliquePlane8(volume, centre, axisU, axisV, out, size, centreColumn, centreRow,
                                   stepU, stepV, interpolate, shift);
    const int w = size ? size->cx : volume->width;
    const int h = size ? size->cy : volume->height;
    if (w <= 0 || h <= 0) return 1;
    const size_t n = size_t(volume->samplesPerVoxel == 3 ? 3 : 1) * size_t(w) * size_t(h);
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow) uint8_t[n]());
    std::unique_ptr<float[]> sum;
    if (type != 1 && type != 2) sum.reset(new (std::nothrow) float[n]());
    if (!plane || (type != 1 && type != 2 && !sum)) return 0;

    // Counted by an index: a float stepped by 1.0 stops growing at 2^24.
    const float z0 = centre.z - thickness * 0.5f;
    for (int32_t planes = 0; planes < thickness; ++planes) {
        const vec3 at(centre.x, centre.y, float(double(z0) + planes));
        if (!SampleObliquePlane8(volume, at, axisU, axisV, plane.get(), size, centreColumn,
                                 centreRow, stepU, stepV, interpolate, shift))
            return 0;
        if (type == 1 || type == 2) {
            if (planes == 0) {
                std::memcpy(out, plane.get(), n);
            } else {
                ByteRowsExtreme(out, plane.get(), n, type);
            }
        } else {
            for (size_t i = 0; i < n; ++i) sum[i] += plane[i];
        }
    }
    if (type != 1 && type != 2)
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(sum[i] / thickness + 0.5f);
    return 1;
}

int SampleObliquePlaneRows8(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                            uint8_t* out, const SIZE* size, const float* centreColumn,
                            const float* centreRow, float stepU, float stepV, int interpolate,
                            const vec3* shift, int firstRow, int endRow) {
    return SamplePlane(volume, centre, axisU, axisV, out, size, centreColumn, centreRow, stepU,
                       stepV, interpolate, shift, firstRow, endRow, false);
}

int SampleObliquePlaneRows16(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                             uint16_t* out, const SIZE* size, const float* centreColumn,
                             const float* centreRow, float stepU, float stepV, int interpolate,
                             const vec3* shift, int firstRow, int endRow) {
    return SamplePlane(volume, centre, axisU, axisV, out, size, centreColumn, centreRow, stepU,
                       stepV, interpolate, shift, firstRow, endRow, false);
}
