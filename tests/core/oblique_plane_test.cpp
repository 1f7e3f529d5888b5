#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/oblique_plane.h"

namespace {

// A volume whose voxels differ everywhere, so a wrong index cannot go unnoticed.
void Fill16(VolumeBuffer& v) {
    for (int z = 0; z < v.slices; ++z)
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x)
                v.Row16(z, y)[x] = static_cast<uint16_t>((x * 131 + y * 17 + z * 1031) % 60000);
}

// Trilinear interpolation written from its definition, over grid coordinates.
double Trilinear(const VolumeBuffer& v, double x, double y, double z) {
    const int ix = int(x), iy = int(y), iz = int(z);
    const double fx = x - ix, fy = y - iy, fz = z - iz;
    double sum = 0;
    for (int dz = 0; dz < 2; ++dz)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                sum += v.Row16(iz + dz, iy + dy)[ix + dx] * (dx ? fx : 1 - fx) *
                       (dy ? fy : 1 - fy) * (dz ? fz : 1 - fz);
    return sum;
}

}  // namespace

TEST(SampleObliquePlane, AxisAlignedPlanesAreThePlainSlices) {
    VolumeBuffer v;
    ASSERT_TRUE(AllocateVolume16(&v, 9, 12, 10, 4, 0, 0, 0, 0, 0, 0, 1));
    Fill16(v);
    std::vector<uint16_t> out(12 * 10);
    for (int interpolate : {0, 1})
        for (int k : {0, 4, 8}) {
            ASSERT_EQ(SampleObliquePlane16(&v, vec3(6, 5, float(k)), vec3(1, 0, 0), vec3(0, 1, 0),
                                           out.data(), nullptr, nullptr, nullptr, 1, 1,
                                           interpolate, nullptr),
                      1);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ(out[y * 12 + x], v.Row16(k, y)[x]) << k << " " << x << "," << y;
        }
    // A sagittal plane: columns run along Y, rows along Z.
    const SIZE size{10, 9};
    std::vector<uint16_t> sag(10 * 9);
    ASSERT_EQ(SampleObliquePlane16(&v, vec3(7, 5, 4.5f), vec3(0, 1, 0), vec3(0, 0, 1), sag.data(),
                                   &size, nullptr, nullptr, 1, 1, 1, nullptr),
              1);
    for (int z = 0; z < 9; ++z)
        for (int y = 0; y < 10; ++y) ASSERT_EQ(sag[z * 10 + y], v.Row16(z, y)[7]);
}

TEST(SampleObliquePlane, ObliquePlaneMatchesTrilinearInterpolationAtEveryPixel) {
    VolumeBuffer v;
    ASSERT_TRUE(AllocateVolume16(&v, 40, 48, 44, 1, 0, 0, 0, 0, 0, 0, 1));
    Fill16(v);
    v.scaleZ = 1.5f;
    const vec3 u = vec3(1, 0.4f, 0.2f).Normalized();
    const vec3 w = vec3::Cross(u, vec3(0, 0, 1)).Normalized();
    const vec3 axisV = vec3::Cross(w, u).Normalized();
    const vec3 c(20.3f, 23.7f, 18.2f);
    const SIZE size{30, 25};
    const float stepU = 0.8f, stepV = 1.1f;
    std::vector<uint16_t> out(30 * 25);
    ASSERT_EQ(SampleObliquePlane16(&v, c, u, axisV, out.data(), &size, nullptr, nullptr, stepU,
                                   stepV, 1, nullptr),
              1);

    // Pixel (i, j) lies (i - 15) stepU along u and (j - 12.5) stepV along v from the foot of the
    // perpendicular from the volume centre; Y and Z distances are in X voxels.
    const double r[3] = {c.x - v.centreX, c.y - v.centreY, (c.z - v.centreZ) * 1.5};
    const double ur = u.x * r[0] + u.y * r[1] + u.z * r[2];
    const double vr = axisV.x * r[0] + axisV.y * r[1] + axisV.z * r[2];
    int checked = 0;
    for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 30; ++i) {
            const double du = (i - 15) * stepU - ur, dv = (j - 12.5) * stepV - vr;
            const double x = c.x + du * u.x + dv * axisV.x;
            const double y = c.y + du * u.y + dv * axisV.y;
            const double z = c.z + (du * u.z + dv * axisV.z) / 1.5;
            if (x <= 1 || y <= 1 || z <= 1 || x >= 46 || y >= 42 || z >= 38) continue;
            ++checked;
            ASSERT_NEAR(out[j * 30 + i], Trilinear(v, x, y, z), 1.01) << i << "," << j;
        }
    EXPECT_GT(checked, 500);
}

TEST(SampleObliquePlane, RefusesAxesThatAreNotPerpendicular) {
    VolumeBuffer v(4, 4, 4);
    std::vector<uint8_t> out(16, 77);
    EXPECT_EQ(SampleObliquePlane8(&v, vec3(2, 2, 2), vec3(1, 0, 0), vec3(0.01f, 1, 0), out.data(),
                                  nullptr, nullptr, nullptr, 1, 1, 1, nullptr),
              0);
    EXPECT_EQ(out[0], 77);
    EXPECT_EQ(SampleObliquePlane8(&v, vec3(2, 2, 2), vec3(1, 0, 0), vec3(0.0005f, 1, 0),
                                  out.data(), nullptr, nullptr, nullptr, 1, 1, 1, nullptr),
              1);
}

TEST(SampleObliquePlane, OffsetsAndShiftIndexTheBufferInGridCoordinates) {
    // A cut-out of a larger grid: voxel (x, y, z) of the grid is (x - 10, y - 20, z - 5) here.
    VolumeBuffer v(3, 4, 4, 1, 10, 20, 5, 40, 60, 20, 1);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) v.Row8(z, y)[x] = static_cast<uint8_t>(100 + 16 * z + 4 * y + x);
    const SIZE size{1, 1};
    uint8_t out = 0;
    const float col = 0, row = 0;
    for (int interpolate : {0, 1}) {
        ASSERT_EQ(SampleObliquePlane8(&v, vec3(12, 21, 6), vec3(1, 0, 0), vec3(0, 1, 0), &out,
                                      &size, &col, &row, 1, 1, interpolate, nullptr),
                  1);
        // The centre pixel shows the foot of the perpendicular from the grid centre (20, 30):
        // outside this cut-out, so it stays 0.
        EXPECT_EQ(out, 0);
    }
    const vec3 shift(8, 9, 0);  // moves the sample from (20, 30, 6) to (12, 21, 6)
    ASSERT_EQ(SampleObliquePlane8(&v, vec3(12, 21, 6), vec3(1, 0, 0), vec3(0, 1, 0), &out, &size,
                                  &col, &row, 1, 1, 1, &shift),
              1);
    EXPECT_EQ(out, 100 + 16 + 4 + 2);
}

TEST(SampleObliquePlane, ColourVolumesTakeTheNearestVoxelsThreeBytes) {
    VolumeBuffer v(2, 3, 2, 1, 0, 0, 0, 0, 0, 0, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) v.Row8(1, y)[x] = static_cast<uint8_t>(10 * y + x);
    std::vector<uint8_t> out(3 * 2 * 3);
    ASSERT_EQ(SampleObliquePlane8(&v, vec3(1.5f, 1, 1), vec3(1, 0, 0), vec3(0, 1, 0), out.data(),
                                  nullptr, nullptr, nullptr, 1, 1, 1, nullptr),
              1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(out[y * 9 + x], 10 * y + x);
}

TEST(GetObliqueSlab8, ReducesThicknessPlanesOneSliceApart) {
    VolumeBuffer v(20, 3, 3);
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) v.Row8(z, y)[x] = static_cast<uint8_t>(z);
    struct Case {
        int32_t thickness, type;
        uint8_t expected;
    } cases[] = {{4, 1, 11}, {4, 2, 8}, {4, 3, 10}, {1, 1, 10}, {0, 2, 10}, {5, 3, 10}};
    uint8_t out[9];
    for (const Case& c : cases) {
        ASSERT_EQ(GetObliqueSlab8(&v, vec3(1.5f, 1.5f, 10), vec3(1, 0, 0), vec3(0, 1, 0), out,
                                  nullptr, nullptr, nullptr, 1, 1, 1, nullptr, c.thickness,
                                  c.type),
                  1);
        EXPECT_EQ(out[4], c.expected) << c.thickness << " " << c.type;
    }
    EXPECT_EQ(GetObliqueSlab8(&v, vec3(1, 1, 10), vec3(1, 0, 0), vec3(1, 1, 0), out, nullptr,
                              nullptr, nullptr, 1, 1, 1, nullptr, 4, 1),
              0);
}

TEST(SampleObliquePlane, LargePlanesSampledOnAllCoresEqualTheirBandsSampledAlone) {
    VolumeBuffer v;
    ASSERT_TRUE(AllocateVolume16(&v, 64, 96, 80, 1, 0, 0, 0, 0, 0, 0, 1));
    Fill16(v);
    const vec3 u = vec3(1, 0.3f, 0.1f).Normalized();
    const vec3 t(0, 0.8f, 0.6f);
    const vec3 axisV = (t - u * vec3::Dot(t, u)).Normalized();
    const vec3 c(48, 40, 32);
    const SIZE whole{1024, 256};  // large enough to be split over the cores
    std::vector<uint16_t> big(size_t(whole.cx) * whole.cy);
    ASSERT_EQ(SampleObliquePlane16(&v, c, u, axisV, big.data(), &whole, nullptr, nullptr, 0.1f,
                                   0.3f, 1, nullptr),
              1);
    // The same rows as small planes whose centre row is moved by the band's first row.
    const SIZE band{1024, 32};
    std::vector<uint16_t> part(size_t(band.cx) * band.cy);
    size_t differing = 0;
    for (int j0 = 0; j0 < whole.cy; j0 += band.cy) {
        const float column = whole.cx * 0.5f, row = whole.cy * 0.5f - j0;
        ASSERT_EQ(SampleObliquePlane16(&v, c, u, axisV, part.data(), &band, &column, &row, 0.1f,
                                       0.3f, 1, nullptr),
                  1);
        for (size_t k = 0; k < part.size(); ++k) {
            const uint16_t expected = big[size_t(j0) * whole.cx + k];
            ASSERT_NEAR(part[k], expected, 1) << j0 << " " << k;
            differing += part[k] != expected;
        }
    }
    EXPECT_LT(differing, big.size() / 1000);  // only rounding at a truncation boundary
}
