#include "core/oblique_plane.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>
#include <algorithm>
#include <atomic>

namespace {

struct Steps {
    double x0, y0, z0;     // position of pixel (0, 0)
    double ux, uy, uz;     // per column
    double vx, vy, vz;     // per row
};

Steps PlaneSteps(const VolumeBuffer& vol, vec3 c, vec3 u, vec3 v, int w, int h,
                 const float* centreColumn, const float* centreRow, float su, float sv,
                 const vec3* shift) {
    u.Normalize();
    v.Normalize();
    const double sy = vol.scaleY, sz = vol.scaleZ;
    Steps s;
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

// Runs body over bands of rows: on one thread for small planes (the registration samples
// thousands of those), on all cores for large ones, each taking the next band as it is free, so
// that bands that miss the volume do not leave cores idle. Bands write disjoint output rows.
template <class Body>
void ParallelRows(int w, int h, int band, const Body& body) {
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    if (cores == 1 || int64_t(w) * h < (int64_t(1) << 18)) {
        body(0, h);
        return;
    }
    std::atomic<int> next{0};
    auto work = [&] {
        for (int j0 = next.fetch_add(band); j0 < h; j0 = next.fetch_add(band))
            body(j0, std::min(j0 + band, h));
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < cores; ++t) workers.emplace_back(work);
    work();
    for (auto& t : workers) t.join();
}

template <class T>
int SamplePlane(const VolumeBuffer* vol, vec3 c, vec3 u, vec3 v, T* out, const SIZE* size,
                const float* centreColumn, const float* centreRow, float su, float sv,
                int interpolate, const vec3* shift) {
    if (std::fabs(vec3::Dot(u, v)) > 0.001f) return 0;
    const int w = size ? size->cx : vol->width;
    const int h = size ? size->cy : vol->height;
    if (w <= 0 || h <= 0) return 1;
    const int spv = vol->samplesPerVoxel == 3 ? 3 : 1;
    std::memset(out, 0, sizeof(T) * size_t(w) * size_t(h) * size_t(spv));
    if (!vol->rows) return 1;
    const Steps s = PlaneSteps(*vol, c, u, v, w, h, centreColumn, centreRow, su, sv, shift);

    // Grid coordinates of the buffer's first voxel and of its last.
    const int lx = int(vol->offsetX), ly = int(vol->offsetY), lz = int(vol->offsetZ);
    void* const* rows = vol->rows;
    const int height = vol->height;
    auto voxel = [rows, height, lx, ly, lz](int x, int y, int z) {
        return static_cast<const T*>(rows[size_t(z - lz) * size_t(height) + size_t(y - ly)]) +
               (x - lx);
    };

    if (interpolate && vol->samplesPerVoxel == 1) {
        const int hx = int(float(vol->width - 1) + vol->offsetX);
        const int hy = int(float(vol->height - 1) + vol->offsetY);
        const int hz = int(float(vol->slices - 1) + vol->offsetZ);
        const size_t rowStep = size_t(vol->stride) / sizeof(T);
        // Each row of a tile starts from its own indices, so tiles and bands of rows give the
        // same samples in any order.
        // Rows lie stride apart in one block (a volume's invariant), so a voxel's address is
        // arithmetic rather than two dependent loads through the row table.
        const auto* base = static_cast<const uint8_t*>(vol->data);
        const size_t stride = size_t(vol->stride);
        const size_t sliceBytes = stride * size_t(vol->height);
        auto sample = [&](double x, double y, double z) -> T {
            const int ix = int(x), iy = int(y), iz = int(z);
            const float fx = float(x - ix), fy = float(y - iy), fz = float(z - iz);
            const auto* p0 = reinterpret_cast<const T*>(base + size_t(iz - lz) * sliceBytes +
                                                        size_t(iy - ly) * stride) +
                             (ix - lx);
            const auto* p1 =
                reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(p0) + sliceBytes);
            const float a00 = p0[0] + fx * (p0[1] - p0[0]);
            const float a01 = p0[rowStep] + fx * (p0[rowStep + 1] - p0[rowStep]);
            const float a10 = p1[0] + fx * (p1[1] - p1[0]);
            const float a11 = p1[rowStep] + fx * (p1[rowStep + 1] - p1[rowStep]);
            const float b0 = a00 + fy * (a01 - a00);
            const float b1 = a10 + fy * (a11 - a10);
            return static_cast<T>(b0 + fz * (b1 - b0) + 0.5f);
        };
        // The run of a tile row that lies safely inside the interpolation range needs no bound
        // tests; it is found from the row's start and step, with a margin far above the drift of
        // the incremental positions. Only grids with non-negative offsets take it (truncation
        // toward zero is the floor there).
        const bool fastRuns = lx >= 0 && ly >= 0 && lz >= 0;
        auto insideRun = [](double p, double d, int lo, int hi, int n, int& from, int& to) {
            const double low = lo + 1 + 1e-6, high = hi - 1e-6;
            if (std::fabs(d) < 1e-12) {
                if (p < low || p > high) to = from;
                return;
            }
            double t1 = (low - p) / d, t2 = (high - p) / d;
            if (t1 > t2) std::swap(t1, t2);
            from = std::max(from, int(std::max(0.0, std::ceil(t1))));
            to = std::min(to, int(std::min(double(n), std::floor(t2) + 1)));
        };
        auto tile = [&](int i0, int i1, int j0, int j1) {
            for (int j = j0; j < j1; ++j) {
                T* dst = out + size_t(j) * size_t(w);
                double x = s.x0 + i0 * s.ux + j * s.vx;
                double y = s.y0 + i0 * s.uy + j * s.vy;
                double z = s.z0 + i0 * s.uz + j * s.vz;
                int from = 0, to = fastRuns ? i1 - i0 : 0;
                if (fastRuns) {
                    insideRun(x, s.ux, lx, hx, i1 - i0, from, to);
                    insideRun(y, s.uy, ly, hy, i1 - i0, from, to);
                    insideRun(z, s.uz, lz, hz, i1 - i0, from, to);
                    if (to < from) to = from;
                }
                auto checked = [&](int a, int b) {
                    for (int i = a; i < b; ++i, x += s.ux, y += s.uy, z += s.uz) {
                        const int ix = int(x), iy = int(y), iz = int(z);
                        if (lx < ix && ix < hx && ly < iy && iy < hy && lz < iz && iz < hz)
                            dst[i] = sample(x, y, z);
                        else if (lx <= ix && ix <= hx && ly <= iy && iy <= hy && lz <= iz &&
                                 iz <= hz)
                            dst[i] = *voxel(ix, iy, iz);
                    }
                };
                checked(i0, i0 + from);
                for (int i = i0 + from; i < i0 + to; ++i, x += s.ux, y += s.uy, z += s.uz)
                    dst[i] = sample(x, y, z);
                checked(i0 + to, i1);
            }
        };
        // Square-ish tiles keep the voxels of neighbouring rows in the cache.
        constexpr int kTileW = 64, kTileH = 16;
        ParallelRows(w, h, kTileH, [&](int j0, int j1) {
            for (int jt = j0; jt < j1; jt += kTileH)
                for (int it = 0; it < w; it += kTileW)
                    tile(it, std::min(it + kTileW, w), jt, std::min(jt + kTileH, j1));
        });
        return 1;
    }

    const int ex = int(float(vol->width) + vol->offsetX);
    const int ey = int(float(vol->height) + vol->offsetY);
    const int ez = int(float(vol->slices) + vol->offsetZ);
    for (int j = 0; j < h; ++j) {
        double x = s.x0 + j * s.vx, y = s.y0 + j * s.vy, z = s.z0 + j * s.vz;
        T* dst = out + size_t(j) * size_t(w) * size_t(spv);
        for (int i = 0; i < w; ++i, x += s.ux, y += s.uy, z += s.uz, dst += spv) {
            const int ix = int(x + 0.5), iy = int(y + 0.5), iz = int(z + 0.5);
            if (lx <= ix && ix < ex && ly <= iy && iy < ey && lz <= iz && iz < ez) {
                const T* src = static_cast<const T*>(
                                   rows[size_t(iz - lz) * size_t(height) + size_t(iy - ly)]) +
                               size_t(ix - lx) * size_t(spv);
                for (int k = 0; k < spv; ++k) dst[k] = src[k];
            }
        }
    }
    return 1;
}

}  // namespace

int SampleObliquePlane8(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                        uint8_t* out, const SIZE* size, const float* centreColumn,
                        const float* centreRow, float stepU, float stepV, int interpolate,
                        const vec3* shift) {
    return SamplePlane(volume, centre, axisU, axisV, out, size, centreColumn, centreRow, stepU,
                       stepV, interpolate, shift);
}

int SampleObliquePlane16(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                         uint16_t* out, const SIZE* size, const float* centreColumn,
                         const float* centreRow, float stepU, float stepV, int interpolate,
                         const vec3* shift) {
    return SamplePlane(volume, centre, axisU, axisV, out, size, centreColumn, centreRow, stepU,
                       stepV, interpolate, shift);
}

int GetObliqueSlab8(const VolumeBuffer* volume, vec3 centre, vec3 axisU, vec3 axisV,
                    uint8_t* out, const SIZE* size, const float* centreColumn,
                    const float* centreRow, float stepU, float stepV, int interpolate,
                    const vec3* shift, int32_t thickness, int32_t type) {
    if (thickness < 2)
        return SampleObliquePlane8(volume, centre, axisU, axisV, out, size, centreColumn,
                                   centreRow, stepU, stepV, interpolate, shift);
    const int w = size ? size->cx : volume->width;
    const int h = size ? size->cy : volume->height;
    if (w <= 0 || h <= 0) return 1;
    const size_t n = size_t(volume->samplesPerVoxel == 3 ? 3 : 1) * size_t(w) * size_t(h);
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow) uint8_t[n]());
    std::unique_ptr<float[]> sum;
    if (type != 1 && type != 2) sum.reset(new (std::nothrow) float[n]());
    if (!plane || (type != 1 && type != 2 && !sum)) return 0;

    const float z0 = centre.z - thickness * 0.5f;
    int planes = 0;
    for (float z = z0; z < z0 + thickness; z += 1.0f, ++planes) {
        const vec3 at(centre.x, centre.y, z);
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
