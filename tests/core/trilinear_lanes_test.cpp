#include "core/trilinear_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/trilinear_pixel.h"

namespace {

// A buffer of random samples whose grid starts at `lo` on every axis, rows `pad` samples longer
// than the width, described as the plane samplers see it. Without padding its last voxel is its
// last byte.
template <class T>
struct Buffer {
    int w = 37, h = 33, d = 29, pad = 0, lo = 0;
    std::vector<T> samples;
    PlaneGrid grid;

    Buffer(int gridStart, int rowPadding) : pad(rowPadding), lo(gridStart) {
        std::mt19937 random(7);
        samples.resize(size_t(w + pad) * h * d);
        for (T& s : samples) s = static_cast<T>(random());
        grid.base = reinterpret_cast<const uint8_t*>(samples.data());
        grid.stride = size_t(w + pad) * sizeof(T);
        grid.sliceBytes = grid.stride * size_t(h);
        grid.x = {lo, lo + w - 1, lo + w};
        grid.y = {lo, lo + h - 1, lo + h};
        grid.z = {lo, lo + d - 1, lo + d};
        grid.interpolate = grid.runs = true;
    }
};

struct Walk {
    double x, y, z;     // the first pixel's position, grid voxels
    double ux, uy, uz;  // its step a pixel
    int n;              // pixels, every one strictly inside the buffer
};

// Turned rows through the buffer: along and against every axis, steep and shallow, steps below
// and above a voxel, runs ending on the last voxels the rule may mix and lengths that leave a
// tail for the per-pixel walk.
const Walk kWalks[] = {
    {1.25, 2.5, 3.75, 0.866025403784, 0.5, 0.0, 38},
    {35.9, 31.2, 27.4, -0.813797681349, -0.342020143326, -0.469846310393, 37},
    {1.0, 1.0, 1.0, 0.57735026919, 0.57735026919, 0.57735026919, 46},
    {20.3, 1.01, 14.2, 0.1, 0.98, 0.1729, 31},
    {3.3, 30.7, 26.9, 0.7071, -0.5, -0.5, 40},
    {1.5, 16.5, 27.999, 1.0, 0.0, -0.75, 29},
    {35.999, 31.999, 27.999, -0.3333, -0.3333, -0.3333, 17},
    {10.0, 10.0, 10.0, 0.0, 0.0, 1.0, 8},
};

template <class T>
void ExpectLanesEqualThePixelRule(int gridStart, int rowPadding) {
    Buffer<T> b(gridStart, rowPadding);
    for (const Walk& walk : kWalks) {
        b.grid.steps = PlaneSteps{0, 0, 0, walk.ux, walk.uy, walk.uz, 0, 0, 0};
        const double start[3] = {walk.x + b.lo, walk.y + b.lo, walk.z + b.lo};
        std::vector<T> lanes(size_t(walk.n), 0), pixels(size_t(walk.n), 0);
        const int filled =
            TrilinearLanes(b.grid, lanes.data(), walk.n, start[0], start[1], start[2]);
        if (filled == 0) GTEST_SKIP() << "no AVX2 on this processor";
        ASSERT_EQ(filled, walk.n / 8 * 8);
        for (int k = 0; k < filled; ++k)
            pixels[size_t(k)] = Trilinear<T>(b.grid, start[0] + k * walk.ux, start[1] + k * walk.uy,
                                             start[2] + k * walk.uz);
        for (int k = 0; k < filled; ++k)
            ASSERT_EQ(lanes[size_t(k)], pixels[size_t(k)])
                << "walk from " << walk.x << "," << walk.y << "," << walk.z << " pixel " << k;
    }
}

TEST(TrilinearLanes, EightPixelsAtOnceEqualThePixelRuleOnTurnedRows) {
    ExpectLanesEqualThePixelRule<uint8_t>(0, 0);
    ExpectLanesEqualThePixelRule<uint16_t>(0, 0);
    // A buffer that holds a block of a larger grid, as the VOI saver's slabs do, in padded rows.
    ExpectLanesEqualThePixelRule<uint8_t>(5, 3);
    ExpectLanesEqualThePixelRule<uint16_t>(5, 3);
}

}  // namespace
