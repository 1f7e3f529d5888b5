#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/oblique_plane.h"
#include "tests/core/refused_threads.h"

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

// The 96 x 80 x 64 volume and the axes, tilted about two axes, of the large-plane tests.
bool LargePlaneVolume(VolumeBuffer& v, vec3& u, vec3& axisV) {
    if (!AllocateVolume16(&v, 64, 96, 80, 1, 0, 0, 0, 0, 0, 0, 1)) return false;
    Fill16(v);
    u = vec3(1, 0.3f, 0.1f).Normalized();
    const vec3 t(0, 0.8f, 0.6f);
    axisV = (t - u * vec3::Dot(t, u)).Normalized();
    return true;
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
                                           out.data(), nullptr, nullptr, nullptr, 1, 1, interpolate,
                                           nullptr),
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

// Only planes whose sampling is a copy of voxel rows are told apart as such: along X at whole
// positions (the depth too when interpolating), in a volume whose Y and Z are not scaled.
TEST(ObliquePlaneCopiesRows, OnlyPlanesAlongTheRowsAtWholeVoxelsCopy) {
    VolumeBuffer v;
    ASSERT_TRUE(AllocateVolume16(&v, 9, 12, 10, 4, 0, 0, 0, 0, 0, 0, 1));
    VolumeBuffer scaled;
    ASSERT_TRUE(AllocateVolume16(&scaled, 9, 12, 10, 4, 0, 0, 0, 0, 0, 0, 1));
    scaled.scaleY = 1.5f;
    const vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const SIZE transaxial{12, 10}, coronal{12, 9}, sagittal{10, 9};
    const float halfColumn = 6.5f;
    struct Case {
        const VolumeBuffer* volume;
        vec3 centre, u, v;
        SIZE size;
        const float* column;
        int interpolate;
        bool copies;
    };
    const Case cases[] = {
        {&v, vec3(6, 5, 4), x, y, transaxial, nullptr, 1, true},
        {&v, vec3(6, 5, 4.5f), x, y, transaxial, nullptr, 0, true},  // nearest: one slice
        {&v, vec3(6, 5, 4.5f), x, y, transaxial, nullptr, 1, false},
        {&v, vec3(6, 5, 4), x, y, transaxial, &halfColumn, 1, false},
        {&v, vec3(6, 5, 4), x, z, coronal, nullptr, 1, true},  // coronal rows are volume rows
        {&v, vec3(7, 5, 4), y, z, sagittal, nullptr, 1, false},  // its rows run along Y
        {&v, vec3(6, 5, 4), vec3(0.8f, 0.6f, 0), vec3(-0.6f, 0.8f, 0), transaxial, nullptr, 1,
         false},
        {&v, vec3(6, 5, 4), x, vec3(0.6f, 0.8f, 0), transaxial, nullptr, 1, false},
        {&scaled, vec3(6, 5, 4), x, y, transaxial, nullptr, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObliquePlaneCopiesRows(*c.volume, c.centre, c.u, c.v, &c.size, c.column, nullptr,
                                         1, 1, c.interpolate, nullptr),
                  c.copies)
            << &c - cases;
}

TEST(SampleObliquePlane, ObliquePlaneMatchesTrilinearInterpolationAtEveryPixel) {
    VolumeBuffer v;
    ASSERT_TRUE(AllocateVolume16(&v, 40, 48, 44, 1, 0, 0, 0, 0, 0, 0, 1));
    Fill16(v);
    v.scaleY = 1.25f;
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
    const double r[3] = {c.x - v.centreX, (c.y - v.centreY) * 1.25, (c.z - v.centreZ) * 1.5};
    const double ur = u.x * r[0] + u.y * r[1] + u.z * r[2];
    const double vr = axisV.x * r[0] + axisV.y * r[1] + axisV.z * r[2];
    int checked = 0;
    for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 30; ++i) {
            const double du = (i - 15) * stepU - ur, dv = (j - 12.5) * stepV - vr;
            const double x = c.x + du * u.x + dv * axisV.x;
            const double y = c.y + (du * u.y + dv * axisV.y) / 1.25;
            const double z = c.z + (du * u.z + dv * axisV.z) / 1.5;
            if (x <= 1 || y <= 1 || z <= 1 || x >= 46 || y >= 42 || z >= 38) continue;
            ++checked;
            // Rounded half up; single precision may tip a value within a hair of the half.
            const double exact = Trilinear(v, x, y, z);
            if (std::fabs(exact - std::floor(exact) - 0.5) < 0.05) continue;
            ASSERT_EQ(out[j * 30 + i], std::floor(exact + 0.5)) << i << "," << j;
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
    EXPECT_EQ(SampleObliquePlane8(&v, vec3(2, 2, 2), vec3(1, 0, 0), vec3(0.0005f, 1, 0), out.data(),
                                  nullptr, nullptr, nullptr, 1, 1, 1, nullptr),
              1);
}

TEST(SampleObliquePlane, OffsetsAndShiftIndexTheBufferInGridCoordinates) {
    // A cut-out of a larger grid: voxel (x, y, z) of the grid is (x - 10, y - 20, z - 5) here.
    VolumeBuffer v(3, 4, 4, 1, 10, 20, 5, 40, 60, 20, 1);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                v.Row8(z, y)[x] = static_cast<uint8_t>(100 + 16 * z + 4 * y + x);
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
                                  nullptr, nullptr, nullptr, 1, 1, 1, nullptr, c.thickness, c.type),
                  1);
        EXPECT_EQ(out[4], c.expected) << c.thickness << " " << c.type;
    }
    EXPECT_EQ(GetObliqueSlab8(&v, vec3(1, 1, 10), vec3(1, 0, 0), vec3(1, 1, 0), out, nullptr,
                              nullptr, nullptr, 1, 1, 1, nullptr, 4, 1),
              0);
}

TEST(SampleObliquePlane, LargePlanesSampledOnAllCoresEqualTheirBandsSampledAlone) {
    VolumeBuffer v;
    vec3 u, axisV;
    ASSERT_TRUE(LargePlaneVolume(v, u, axisV));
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

// Rows cut on their own are exactly the whole plane's, bands running past the last row included;
// a volume with nothing to sample zeroes only the rows asked for.
TEST(SampleObliquePlane, RowsCutOnTheirOwnAreTheWholePlanesRows) {
    VolumeBuffer v;
    vec3 u, axisV;
    ASSERT_TRUE(LargePlaneVolume(v, u, axisV));
    const vec3 c(48, 40, 32);
    const SIZE size{130, 90};
    const float column = 61.25f, row = 47.5f;
    std::vector<uint16_t> whole(size_t(size.cx) * size.cy), rows(whole.size(), 7);
    ASSERT_EQ(SampleObliquePlane16(&v, c, u, axisV, whole.data(), &size, &column, &row, 0.7f, 0.9f,
                                   1, nullptr),
              1);
    for (int j0 = 0; j0 < size.cy; j0 += 8)
        ASSERT_EQ(SampleObliquePlaneRows16(&v, c, u, axisV, rows.data(), &size, &column, &row, 0.7f,
                                           0.9f, 1, nullptr, j0, j0 + 8),
                  1);
    EXPECT_EQ(rows, whole);

    VolumeBuffer empty;
    std::vector<uint8_t> bytes(size_t(size.cx) * size.cy, 7);
    ASSERT_EQ(SampleObliquePlaneRows8(&empty, c, u, axisV, bytes.data(), &size, nullptr, nullptr, 1,
                                      1, 1, nullptr, 10, 20),
              1);
    for (int j = 0; j < size.cy; ++j)
        EXPECT_EQ(bytes[size_t(j) * size.cx], j >= 10 && j < 20 ? 0 : 7) << j;
}

TEST(SampleObliquePlane, ReadsNothingOutsideTheVolumeWhateverTheGeometry) {
    // A volume of one slice: every voxel lies on the outer layer, which gives the voxel itself.
    VolumeBuffer flat;
    ASSERT_TRUE(AllocateVolume16(&flat, 1, 16, 16, 1, 0, 0, 0, 0, 0, 0, 1));
    Fill16(flat);
    std::vector<uint16_t> plane(16 * 16);
    for (int interpolate : {1, 0}) {
        ASSERT_EQ(
            SampleObliquePlane16(&flat, vec3(8, 8, 0), vec3(1, 0, 0), vec3(0, 1, 0), plane.data(),
                                 nullptr, nullptr, nullptr, 1, 1, interpolate, nullptr),
            1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(plane[y * 16 + x], flat.Row16(0, y)[x]);
    }

    // Planes that miss the volume, or whose positions are not numbers, give 0 everywhere.
    VolumeBuffer v;
    ASSERT_TRUE(AllocateVolume16(&v, 64, 64, 64, 1, 0, 0, 0, 0, 0, 0, 1));
    Fill16(v);
    struct Case {
        const char* what;
        vec3 centre, u, axisV;
        float stepU, scaleY;
    } cases[] = {
        // u.x as a float right angle leaves it: the run of the row is billions of columns long.
        {"tiny step, 200 voxels before", vec3(-200, 32, 32), vec3(7.5e-8f, 1, 0), vec3(0, 0, 1), 1,
         1},
        {"tiny step, 200 voxels beyond", vec3(264, 32, 32), vec3(-7.5e-8f, 1, 0), vec3(0, 0, 1), 1,
         1},
        {"Y scale 0", vec3(32, 32, 32), vec3(1, 0, 0), vec3(0, 1, 0), 1, 0},
        {"step 0", vec3(32, 32, 32), vec3(1, 0, 0), vec3(0, 1, 0), 0, 1},
    };
    std::vector<uint16_t> out(64 * 64);
    for (const Case& c : cases)
        for (int interpolate : {1, 0}) {
            v.scaleY = c.scaleY;
            std::fill(out.begin(), out.end(), uint16_t{77});
            ASSERT_EQ(SampleObliquePlane16(&v, c.centre, c.u, c.axisV, out.data(), nullptr, nullptr,
                                           nullptr, c.stepU, 1, interpolate, nullptr),
                      1);
            EXPECT_EQ(out, std::vector<uint16_t>(out.size(), 0)) << c.what << " " << interpolate;
        }
}

TEST(SampleObliquePlane, NearestSamplingRoundsHalfUpAndScalesY) {
    VolumeBuffer v(4, 8, 6);  // grid centre (4, 3, 2)
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                v.Row8(z, y)[x] = static_cast<uint8_t>(1 + x + 8 * y + 48 * z);
    auto voxel = [&](int x, int y, int z) { return v.Row8(z, y)[x]; };
    // One pixel at a chosen position: the plane's first pixel shows the grid centre, moved by
    // the negative shift.
    const SIZE one{1, 1};
    const float zero = 0;
    struct Case {
        vec3 at;
        int expected;
    } cases[] = {
        {vec3(2.4f, 1.6f, 1.5f), voxel(2, 2, 2)},
        {vec3(2.5f, 1.45f, 0.5f), voxel(3, 1, 1)},
        {vec3(-0.5f, 0, 0), voxel(0, 0, 0)},
        {vec3(-1.6f, 0, 0), 0},
        {vec3(7.45f, 5.45f, 3.45f), voxel(7, 5, 3)},
        {vec3(7.5f, 0, 0), 0},
        {vec3(0, 5.5f, 0), 0},
    };
    for (const Case& c : cases) {
        const vec3 shift(4 - c.at.x, 3 - c.at.y, 2 - c.at.z);
        uint8_t out = 77;
        ASSERT_EQ(SampleObliquePlane8(&v, vec3(4, 3, 2), vec3(1, 0, 0), vec3(0, 1, 0), &out, &one,
                                      &zero, &zero, 1, 1, 0, &shift),
                  1);
        EXPECT_EQ(out, c.expected) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    // A row along Y where voxels are twice as tall as wide: pixels one X voxel apart are half a
    // row apart, from row 3 on.
    v.scaleY = 2;
    const SIZE row{6, 1};
    uint8_t along[6];
    ASSERT_EQ(SampleObliquePlane8(&v, vec3(4, 3, 2), vec3(0, 1, 0), vec3(0, 0, 1), along, &row,
                                  &zero, &zero, 1, 1, 0, nullptr),
              1);
    const uint8_t expected[6] = {voxel(4, 3, 2), voxel(4, 4, 2), voxel(4, 4, 2),
                                 voxel(4, 5, 2), voxel(4, 5, 2), 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(along[i], expected[i]) << i;
}

// Planes along the volume's axes at whole voxel positions, partly outside it: each pixel is the
// voxel the per-pixel rules pick (interpolation: the position itself, inside the buffer;
// nearest: the position plus 0.5 truncated toward zero, so -1 shows voxel 0) or 0.
TEST(SampleObliquePlane, PlanesAlongTheAxesTakeTheVoxelsTheRulesPick) {
    const int dims[3] = {12, 8, 10};
    VolumeBuffer grey(dims[2], dims[0], dims[1]);
    VolumeBuffer colour(dims[2], dims[0], dims[1], 1, 0, 0, 0, 0, 0, 0, 3);
    for (int z = 0; z < dims[2]; ++z)
        for (int y = 0; y < dims[1]; ++y)
            for (int x = 0; x < dims[0] * 3; ++x) {
                if (x < dims[0])
                    grey.Row8(z, y)[x] = static_cast<uint8_t>(1 + (x * 7 + y * 13 + z * 29) % 250);
                colour.Row8(z, y)[x] = static_cast<uint8_t>(1 + (x * 5 + y * 11 + z * 31) % 250);
            }
    const vec3 unit[3] = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
    const SIZE size{20, 17};
    const float column = 5, row = 4;
    std::vector<uint8_t> out(size_t(size.cx) * size.cy * 3);
    for (const VolumeBuffer* v : {&grey, &colour})
        for (int interpolate : {1, 0})
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    for (int signs = 0; signs < 4 && a != b; ++signs)
                        for (int depthAt : {-1, 0, 4, 9, 10}) {
                            const int depth = 3 - a - b;
                            const int sa = signs & 1 ? -1 : 1, sb = signs & 2 ? -1 : 1;
                            // Plane through the grid centre moved along the depth axis: the first
                            // pixel lies `column` and `row` steps before it.
                            float c[3] = {6, 4, 5};
                            c[depth] = float(depthAt);
                            ASSERT_EQ(
                                SampleObliquePlane8(v, vec3(c[0], c[1], c[2]), unit[a] * float(sa),
                                                    unit[b] * float(sb), out.data(), &size, &column,
                                                    &row, 1, 1, interpolate, nullptr),
                                1);
                            const int spv = v->samplesPerVoxel;
                            for (int j = 0; j < size.cy; ++j)
                                for (int i = 0; i < size.cx; ++i) {
                                    int p[3] = {int(c[0]), int(c[1]), int(c[2])};
                                    p[a] += sa * (i - 5);
                                    p[b] += sb * (j - 4);
                                    bool inside = true;
                                    for (int k = 0; k < 3; ++k) {
                                        if (spv == 1 && interpolate == 0 && p[k] == -1) p[k] = 0;
                                        if (spv == 3 && p[k] == -1) p[k] = 0;
                                        inside = inside && p[k] >= 0 && p[k] < dims[k];
                                    }
                                    for (int s = 0; s < spv; ++s) {
                                        const int expected =
                                            inside ? v->Row8(p[2], p[1])[p[0] * spv + s] : 0;
                                        ASSERT_EQ(out[size_t(j * size.cx + i) * spv + s], expected)
                                            << a << b << signs << " " << depthAt << " "
                                            << interpolate << " " << spv << " at " << i << "," << j;
                                    }
                                }
                        }
}

// A large plane is split over the process's threads; when the system refuses threads, the
// caller samples it alone, to the same result.
TEST(SampleObliquePlane, RefusedThreadsLeaveTheCallerToSampleTheWholePlane) {
    VolumeBuffer v;
    vec3 u, oblique;
    ASSERT_TRUE(LargePlaneVolume(v, u, oblique));
    struct Case {
        vec3 u, v;
        float step;
    } cases[] = {{u, oblique, 0.1f}, {vec3(0, 1, 0), vec3(0, 0, 1), 1}};
    const SIZE size{1024, 300};
    const size_t n = size_t(size.cx) * size.cy;
    std::vector<uint16_t> alone(n * 4), shared(n * 4);
    {
        RefusedThreads refused;
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(SampleObliquePlane16(&v, vec3(48, 40, 32), cases[k / 2].u, cases[k / 2].v,
                                           alone.data() + n * k, &size, nullptr, nullptr,
                                           cases[k / 2].step, cases[k / 2].step, k % 2, nullptr),
                      1);
    }
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(SampleObliquePlane16(&v, vec3(48, 40, 32), cases[k / 2].u, cases[k / 2].v,
                                       shared.data() + n * k, &size, nullptr, nullptr,
                                       cases[k / 2].step, cases[k / 2].step, k % 2, nullptr),
                  1);
    EXPECT_TRUE(alone == shared);
    EXPECT_GT(std::count(alone.begin(), alone.end(), 0), 0);
    EXPECT_LT(std::count(alone.begin(), alone.end(), 0), std::ptrdiff_t(n * 3));
}

// Buffers far along the grid: single precision no longer holds every grid position there.
TEST(GetObliqueSlab8, SlabsAndPlanesBeyondTwoToTheTwentyFour) {
    constexpr float kFirst = 16777200;  // 2^24 - 16
    VolumeBuffer v(32, 3, 3, 1, 0, 0, kFirst, 0, 0, 0, 1);
    for (int z = 0; z < 32; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) v.Row8(z, y)[x] = static_cast<uint8_t>(100 + z);
    uint8_t out[9];
    // Slices 14, 15, 16, 16: the fourth plane's z rounds down to 2^24 in single precision.
    alarm(60);  // a slab stepping its plane by adding 1.0f to 2^24 never ends
    ASSERT_EQ(GetObliqueSlab8(&v, vec3(1, 1, 16777216), vec3(1, 0, 0), vec3(0, 1, 0), out, nullptr,
                              nullptr, nullptr, 1, 1, 1, nullptr, 4, 1),
              1);
    alarm(0);
    EXPECT_EQ(out[4], 116);
    // The buffer's last slice lies at grid z 2^24 + 15, which single precision rounds up: a
    // point between it and the next is on the outer layer, not mixed with what follows the
    // buffer.
    for (int interpolate : {1, 0}) {
        const vec3 back(0, 0, interpolate ? -1.5f : -1.4f);
        ASSERT_EQ(SampleObliquePlane8(&v, vec3(1, 1, 16777230), vec3(1, 0, 0), vec3(0, 1, 0), out,
                                      nullptr, nullptr, nullptr, 1, 1, interpolate, &back),
                  1);
        EXPECT_EQ(out[4], 131) << interpolate;
    }
}
