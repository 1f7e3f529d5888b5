#include "core/plane_bands.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/sample_run.h"
#include "core/trilinear_lanes.h"
#include "core/trilinear_pixel.h"

namespace {

// Far above the drift of positions advanced by one addition a pixel, far below a voxel.
constexpr double kMargin = 1e-6;

// Truncation toward zero; a position no int can hold (or not a number) gives INT_MIN, which
// lies outside every buffer.
int TruncateOrOutside(double p) { return p > -2147483648.0 && p < 2147483648.0 ? int(p) : INT_MIN; }

bool Within(int i, int lo, int hi) { return lo <= i && i <= hi; }

// The rule for one interpolated pixel: strictly inside the buffer trilinear, on its outer layer
// the voxel itself, elsewhere 0.
template <class T>
T InterpolatedPixel(const PlaneGrid& g, double x, double y, double z) {
    const int ix = TruncateOrOutside(x), iy = TruncateOrOutside(y), iz = TruncateOrOutside(z);
    if (g.x.lo < ix && ix < g.x.last && g.y.lo < iy && iy < g.y.last && g.z.lo < iz &&
        iz < g.z.last)
        return Trilinear<T>(g, x, y, z);
    if (Within(ix, g.x.lo, g.x.last) && Within(iy, g.y.lo, g.y.last) &&
        Within(iz, g.z.lo, g.z.last))
        return *VoxelAt<T>(g, ix, iy, iz);
    return 0;
}

// The rule for one nearest pixel: the voxel at the position rounded half up (+0.5, truncated),
// all its samples, or 0 outside the buffer.
template <class T>
void NearestPixel(const PlaneGrid& g, double x, double y, double z, T* dst) {
    const int ix = TruncateOrOutside(x + 0.5), iy = TruncateOrOutside(y + 0.5),
              iz = TruncateOrOutside(z + 0.5);
    if (Within(ix, g.x.lo, g.x.end - 1) && Within(iy, g.y.lo, g.y.end - 1) &&
        Within(iz, g.z.lo, g.z.end - 1)) {
        const T* src = VoxelAt<T>(g, ix, iy, iz);
        for (int k = 0; k < g.samplesPerVoxel; ++k) dst[k] = src[k];
    } else {
        for (int k = 0; k < g.samplesPerVoxel; ++k) dst[k] = 0;
    }
}

// Bounds of the positions whose pixels the row's inside stretch takes without tests.
struct RunBounds {
    double low, high;
};

RunBounds InsideBounds(const PlaneGrid& g, const AxisRange& a) {
    if (g.axisCopy && g.interpolate) return {double(a.lo), double(a.last)};  // voxel positions
    if (g.interpolate) return {a.lo + 1 + kMargin, a.last - kMargin};
    return {a.lo - 0.5 + kMargin, a.end - 0.5 - kMargin};
}

ColumnRun InsideRun(const PlaneGrid& g, double x, double y, double z, int n) {
    if (!g.runs) return {};
    const PlaneSteps& s = g.steps;
    const RunBounds bx = InsideBounds(g, g.x), by = InsideBounds(g, g.y), bz = InsideBounds(g, g.z);
    return Common(Common(ColumnsWithin(x, s.ux, bx.low, bx.high, n),
                         ColumnsWithin(y, s.uy, by.low, by.high, n)),
                  ColumnsWithin(z, s.uz, bz.low, bz.high, n));
}

// Pixels [a, b) of a row by the per-pixel rules; x, y, z advance to pixel b.
template <class T>
void CheckedPixels(const PlaneGrid& g, T* row, int a, int b, double& x, double& y, double& z) {
    const PlaneSteps& s = g.steps;
    const int spv = g.samplesPerVoxel;
    for (int i = a; i < b; ++i, x += s.ux, y += s.uy, z += s.uz) {
        if (g.interpolate)
            row[i] = InterpolatedPixel<T>(g, x, y, z);
        else
            NearestPixel<T>(g, x, y, z, row + size_t(i) * spv);
    }
}

// The positions of a run are formed from its first one, k steps on by one product and one sum,
// rather than by an addition a pixel: pixels so formed are independent of each other, so that
// eight are mixed at once where the processor can, with the same values.
template <class T>
void InterpolatedRun(const PlaneGrid& g, T* row, int a, int b, double& x, double& y, double& z) {
    if (b <= a) return;
    const PlaneSteps& s = g.steps;
    const int n = b - a;
    for (int k = TrilinearLanes(g, row + a, n, x, y, z); k < n; ++k)
        row[a + k] = Trilinear<T>(g, x + k * s.ux, y + k * s.uy, z + k * s.uz);
    x += n * s.ux;
    y += n * s.uy;
    z += n * s.uz;
}

template <class T>
void NearestRun(const PlaneGrid& g, T* row, int a, int b, double& x, double& y, double& z) {
    const PlaneSteps& s = g.steps;
    const int spv = g.samplesPerVoxel;
    for (int i = a; i < b; ++i, x += s.ux, y += s.uy, z += s.uz) {
        const T* src = VoxelAt<T>(g, int(x + 0.5), int(y + 0.5), int(z + 0.5));
        T* dst = row + size_t(i) * spv;
        for (int k = 0; k < spv; ++k) dst[k] = src[k];
    }
}

// Every pixel of the run lies on a voxel, one voxel step from the last: a copy, straight when the
// step is along the rows of the buffer.
template <class T>
void CopiedRun(const PlaneGrid& g, T* row, int a, int b, double& x, double& y, double& z) {
    if (b <= a) return;
    const PlaneSteps& s = g.steps;
    const double r = g.interpolate ? 0.0 : 0.5;
    const int spv = g.samplesPerVoxel;
    const T* src = VoxelAt<T>(g, int(x + r), int(y + r), int(z + r));
    const ptrdiff_t pixel = ptrdiff_t(spv) * ptrdiff_t(sizeof(T));
    const ptrdiff_t step = ptrdiff_t(s.ux) * pixel + ptrdiff_t(s.uy) * ptrdiff_t(g.stride) +
                           ptrdiff_t(s.uz) * ptrdiff_t(g.sliceBytes);
    T* dst = row + size_t(a) * spv;
    const int n = b - a;
    if (step == pixel) {
        std::memcpy(dst, src, size_t(n) * size_t(pixel));
    } else {
        const auto* from = reinterpret_cast<const uint8_t*>(src);
        if (spv == 1) {
            for (int i = 0; i < n; ++i, from += step) dst[i] = *reinterpret_cast<const T*>(from);
        } else {
            for (int i = 0; i < n; ++i, from += step, dst += spv)
                std::memcpy(dst, from, size_t(pixel));
        }
    }
    x += n * s.ux;
    y += n * s.uy;
    z += n * s.uz;
}

// Pixels [i0, i1) of row j: the stretch inside the buffer without tests, the rest by the rules.
template <class T>
void SampleRow(const PlaneGrid& g, T* row, int j, int i0, int i1) {
    const PlaneSteps& s = g.steps;
    double x = s.x0 + i0 * s.ux + j * s.vx;
    double y = s.y0 + i0 * s.uy + j * s.vy;
    double z = s.z0 + i0 * s.uz + j * s.vz;
    const ColumnRun run = InsideRun(g, x, y, z, i1 - i0);
    CheckedPixels(g, row, i0, i0 + run.from, x, y, z);
    if (g.axisCopy)
        CopiedRun(g, row, i0 + run.from, i0 + run.to, x, y, z);
    else if (g.interpolate)
        InterpolatedRun(g, row, i0 + run.from, i0 + run.to, x, y, z);
    else
        NearestRun(g, row, i0 + run.from, i0 + run.to, x, y, z);
    CheckedPixels(g, row, i0 + run.to, i1, x, y, z);
}

// The rows of a band, when every pixel lies on a voxel. A pixel is inside the buffer when its
// column is inside along the columns' axis and its row along the rows' axis (the third axis is
// the same everywhere), so the inside is one rectangle; its rows are copied without per-row
// bounds, as one block where they lie one after another in the buffer too.
template <class T>
void CopiedRows(const PlaneGrid& g, T* out, int j0, int j1) {
    const PlaneSteps& s = g.steps;
    const size_t rowSamples = size_t(g.width) * size_t(g.samplesPerVoxel);
    const double x = s.x0 + j0 * s.vx, y = s.y0 + j0 * s.vy, z = s.z0 + j0 * s.vz;
    const RunBounds bx = InsideBounds(g, g.x), by = InsideBounds(g, g.y), bz = InsideBounds(g, g.z);
    const int n = j1 - j0;
    const ColumnRun rows = Common(Common(ColumnsWithin(x, s.vx, bx.low, bx.high, n),
                                         ColumnsWithin(y, s.vy, by.low, by.high, n)),
                                  ColumnsWithin(z, s.vz, bz.low, bz.high, n));
    for (int j = j0; j < j0 + rows.from; ++j)
        SampleRow(g, out + size_t(j) * rowSamples, j, 0, g.width);
    for (int j = j0 + rows.to; j < j1; ++j)
        SampleRow(g, out + size_t(j) * rowSamples, j, 0, g.width);
    if (rows.to <= rows.from) return;
    const int first = j0 + rows.from;
    const double fx = s.x0 + first * s.vx, fy = s.y0 + first * s.vy, fz = s.z0 + first * s.vz;
    const ColumnRun cols = InsideRun(g, fx, fy, fz, g.width);
    const double r = g.interpolate ? 0.0 : 0.5;
    const ptrdiff_t pixel = ptrdiff_t(g.samplesPerVoxel) * ptrdiff_t(sizeof(T));
    const ptrdiff_t rowStep = ptrdiff_t(s.vx) * pixel + ptrdiff_t(s.vy) * ptrdiff_t(g.stride) +
                              ptrdiff_t(s.vz) * ptrdiff_t(g.sliceBytes);
    const ptrdiff_t columnStep = ptrdiff_t(s.ux) * pixel + ptrdiff_t(s.uy) * ptrdiff_t(g.stride) +
                                 ptrdiff_t(s.uz) * ptrdiff_t(g.sliceBytes);
    if (cols.from == 0 && cols.to == g.width && columnStep == pixel &&
        int64_t(rows.to - rows.from) * g.width < INT_MAX &&
        rowStep == ptrdiff_t(rowSamples * sizeof(T))) {
        double cx = fx, cy = fy, cz = fz;
        CopiedRun(g, out + size_t(first) * rowSamples, 0, (rows.to - rows.from) * g.width, cx, cy,
                  cz);
        return;
    }
    // Rows of a plane across the slices lie far apart, beyond what the processor foresees: the
    // next rows' voxels are asked for while this one is copied.
    constexpr int kAhead = 2;
    const ptrdiff_t runBytes = columnStep == pixel ? (cols.to - cols.from) * pixel : 0;
    const auto* firstRun =
        runBytes > 0 ? reinterpret_cast<const uint8_t*>(VoxelAt<T>(
                           g, int(fx + cols.from * s.ux + r), int(fy + cols.from * s.uy + r),
                           int(fz + cols.from * s.uz + r)))
                     : nullptr;
    for (int j = first; j < j0 + rows.to; ++j) {
        if (runBytes > 0 && j + kAhead < j0 + rows.to) {
            const uint8_t* ahead = firstRun + (j + kAhead - first) * rowStep;
            for (ptrdiff_t b = 0; b < runBytes; b += 64) __builtin_prefetch(ahead + b);
        }
        T* row = out + size_t(j) * rowSamples;
        double cx = s.x0 + j * s.vx, cy = s.y0 + j * s.vy, cz = s.z0 + j * s.vz;
        CheckedPixels(g, row, 0, cols.from, cx, cy, cz);
        CopiedRun(g, row, cols.from, cols.to, cx, cy, cz);
        CheckedPixels(g, row, cols.to, g.width, cx, cy, cz);
    }
}

}  // namespace

template <class T>
void SamplePlaneRows(const PlaneGrid& g, T* out, int j0, int j1) {
    const size_t rowSamples = size_t(g.width) * size_t(g.samplesPerVoxel);
    if (g.interpolate && !g.axisCopy) {
        // Square-ish tiles keep the voxels of neighbouring rows in the cache.
        constexpr int kTileW = 64, kTileH = 16;
        for (int jt = j0; jt < j1; jt += kTileH)
            for (int it = 0; it < g.width; it += kTileW)
                for (int j = jt; j < std::min(jt + kTileH, j1); ++j)
                    SampleRow(g, out + size_t(j) * rowSamples, j, it,
                              std::min(it + kTileW, g.width));
        return;
    }
    if (g.axisCopy) {
        CopiedRows(g, out, j0, j1);
        return;
    }
    for (int j = j0; j < j1; ++j) SampleRow(g, out + size_t(j) * rowSamples, j, 0, g.width);
}

template void SamplePlaneRows<uint8_t>(const PlaneGrid&, uint8_t*, int, int);
template void SamplePlaneRows<uint16_t>(const PlaneGrid&, uint16_t*, int, int);
