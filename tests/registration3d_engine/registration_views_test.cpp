/*
 * Checks the two kinds of view ExtractRegistrationViews makes from up to eight channel slots:
 * maximum projections of a single channel, and orthogonal planes through a point for several
 * channels. Volumes and output buffers are matched by slot index, and a null entry leaves that
 * slot or view out. Expected projections come from numpy for an unturned volume and from
 * ResliceRotated for a turned one. The last argument selects projections (1) or planes (0), and a
 * stop request affects the two differently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/engine/reslice_rotated.h"
#include "registration3d/engine/registration_views.h"
#include "tests/support/run_python.h"
#include "tests/support/stop_after.h"
#include "tests/support/temp_dir.h"

namespace {

// Three different sizes, so that swapped axes or a wrong row length change the result instead of
// passing by symmetry.
constexpr int X = 20, Y = 14, Z = 9;

// A volume record over the caller's voxels, slice after slice, rows packed.
Img3DRecord Record(void* voxels, int bytes) {
    Img3DRecord r;
    r.width = X;
    r.height = Y;
    r.depth = Z;
    r.outputKind = bytes;
    r.stride = X * bytes;
    r.pixelSizeX = r.pixelSizeY = r.pixelSizeZ = 10.0f;
    // The record points into the caller's vector, which therefore has to outlive it and must not
    // be resized while the record is in use.
    r.memoryOutput = static_cast<uint8_t*>(voxels);
    return r;
}

// Voxel values follow from index and seed alone, so a failure can be repeated. The cast keeps the
// low 8 or 16 bits of the shifted product, which lets one formula fill both sample widths.
template <class T>
std::vector<T> Pattern(int seed) {
    std::vector<T> v(size_t(X) * Y * Z);
    for (size_t k = 0; k < v.size(); ++k) v[k] = T((k * 2654435761u + size_t(seed)) >> 7);
    return v;
}

}  // namespace

TEST(ExtractRegistrationViews, ProjectionsEqualNumpysMaximaAlongTheThreeAxes) {
    tq::test::TempDir dir;
    const std::string base = dir.file("v");
    // The numpy shape is (z, y, x) with x fastest, the same layout as Record. Maxima along axes 0,
    // 1 and 2 therefore have shapes 14 x 20, 9 x 20 and 9 x 14: both side views have one row per
    // slice.
    const std::string out = tq::test::RunPython(R"(
import sys, numpy as np
rng = np.random.default_rng(7)
v = rng.integers(0, 65536, size=(9, 14, 20), dtype=np.uint16)
v.tofile(sys.argv[1] + '.raw')
v.max(axis=0).tofile(sys.argv[1] + '_xy.raw')
v.max(axis=1).tofile(sys.argv[1] + '_xz.raw')
v.max(axis=2).tofile(sys.argv[1] + '_zy.raw')
print('ok')
)",
                                                {base});
    ASSERT_EQ(out, "ok\n");
    // Reads the raw bytes as 16-bit samples in the machine's own byte order, which is also what
    // numpy's tofile wrote. The copy avoids reading a string's storage through a pointer of
    // another type.
    auto read = [&](const std::string& name) {
        const std::string bytes = tq::test::ReadFileBytes(base + name);
        std::vector<uint16_t> v(bytes.size() / 2);
        std::memcpy(v.data(), bytes.data(), bytes.size());
        return v;
    };
    std::vector<uint16_t> voxels = read(".raw");
    ASSERT_EQ(voxels.size(), size_t(X) * Y * Z);
    const Img3DRecord record = Record(voxels.data(), 2);
    std::vector<uint16_t> xy(X * Y), xz(X * Z), zy(Y * Z);
    // The channel sits in slot 2 with empty slots before it, so the routine has to search the
    // slots and pair volume and outputs by index.
    const Img3DRecord* volumes[8] = {nullptr, nullptr, &record};
    void* t[8] = {nullptr, nullptr, xy.data()};
    void* c[8] = {nullptr, nullptr, xz.data()};
    void* s[8] = {nullptr, nullptr, zy.data()};
    // The allowance of 1000 looks is far above what nine slices need, so this object records the
    // progress texts without ending the sweep.
    tq::test::StopAfter progress(1000);
    // The pose and shift are null, so slices are taken as stored. The point (3, 4, 5) has no
    // influence on the result, as the expected maxima run over the whole volume.
    EXPECT_EQ(ExtractRegistrationViews(vec3(3, 4, 5), volumes, nullptr, t, c, s, nullptr,
                                       &progress, 1),
              1);
    EXPECT_EQ(xy, read("_xy.raw"));
    EXPECT_EQ(xz, read("_xz.raw"));
    EXPECT_EQ(zy, read("_zy.raw"));
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts.front(), "Retrieving MIP views ..... 0% done");
    EXPECT_EQ(progress.texts.back(), "Retrieving views .....88% done");  // 8 x 100 / 9
}

TEST(ExtractRegistrationViews, ProjectionsNeedASingleChannelAndStopEndsTheSweep) {
    std::vector<uint8_t> a = Pattern<uint8_t>(1), b = Pattern<uint8_t>(2);
    const Img3DRecord ra = Record(a.data(), 1), rb = Record(b.data(), 1);
    std::vector<uint8_t> xy(X * Y, 77), xz(X * Z, 77), zy(Y * Z, 77), xy2(X * Y, 77);
    const Img3DRecord* volumes[8] = {&ra, &rb};
    void* t[8] = {xy.data(), xy2.data()};
    void* c[8] = {xz.data()};
    void* s[8] = {zy.data()};
    // Two channels with outputs are refused before anything is written: the fill value 77 survives
    // in both transaxial buffers.
    EXPECT_EQ(ExtractRegistrationViews(vec3(3, 4, 5), volumes, nullptr, t, c, s, nullptr,
                                       nullptr, 1),
              0);
    EXPECT_EQ(xy, std::vector<uint8_t>(X * Y, 77));
    EXPECT_EQ(xy2, std::vector<uint8_t>(X * Y, 77));

    // Stop at the fourth look: slices 0 to 2 were cut, the projections are not written.
    t[1] = nullptr;
    // Clearing t[1] left channel 1 without an output, although its volume is still passed, and
    // that is enough for the sweep to start. The 0 returned this time comes from the stop.
    tq::test::StopAfter stop(3);
    EXPECT_EQ(
        ExtractRegistrationViews(vec3(3, 4, 5), volumes, nullptr, t, c, s, nullptr, &stop, 1), 0);
    // The transaxial buffer doubles as the workspace for the current slice, so after a stop it
    // holds slice 2, starting at voxel 2 x 280 = 560, and no projection. Callers must not show it
    // when 0 is returned.
    EXPECT_TRUE(std::equal(xy.begin(), xy.end(), a.begin() + 2 * X * Y));
    EXPECT_EQ(xz, std::vector<uint8_t>(X * Z, 77));
    EXPECT_EQ(zy, std::vector<uint8_t>(Y * Z, 77));
}

TEST(ExtractRegistrationViews, PlanesAreThoseOfTheReslicerForEveryChannel) {
    std::vector<uint8_t> a = Pattern<uint8_t>(1), b = Pattern<uint8_t>(2);
    const Img3DRecord ra = Record(a.data(), 1), rb = Record(b.data(), 1);
    RegPose turned;
    turned.SetEulerAngles(12, 7, -20);
    const vec3 shift(1.5f, -0.75f, 0.5f), at(9, 6, 4);
    std::vector<uint8_t> planes[2][3];
    // Zero is the starting value that the side view, which is not requested, must still have at
    // the end.
    for (auto& p : planes) p[0].assign(X * Y, 0), p[1].assign(X * Z, 0), p[2].assign(Y * Z, 0);
    const Img3DRecord* volumes[8] = {nullptr, &ra, nullptr, &rb};
    void* t[8] = {nullptr, planes[0][0].data(), nullptr, planes[1][0].data()};
    void* c[8] = {nullptr, planes[0][1].data(), nullptr, planes[1][1].data()};
    tq::test::StopAfter progress(0);  // Stop does not end the planes
    EXPECT_EQ(ExtractRegistrationViews(at, volumes, &turned, t, c, nullptr, &shift, &progress, 0),
              2);
    EXPECT_EQ(progress.texts.front(), "Retrieving orthogonal views ..... 0% done");

    // The reslicer takes the same shift in its own parameter type; pose, point and shift must
    // agree with the call above for the planes to be comparable.
    RigidTransParams transform;
    transform.shift[0] = shift.x;
    transform.shift[1] = shift.y;
    transform.shift[2] = shift.z;
    for (int k = 0; k < 2; ++k) {
        ResliceVolume v;
        v.width = X;
        v.height = Y;
        v.slices = Z;
        // The turning centre is half the size, 10 and 7 here, and not the middle voxel (size - 1)
        // / 2. Another centre would displace the expected planes.
        v.centreX = X * 0.5f;
        v.centreY = Y * 0.5f;
        v.pixelX = v.pixelY = v.pixelZ = 10.0f;
        v.data = k == 0 ? a.data() : b.data();
        // These buffers start at 1 while the extracted ones started at 0, so a pixel that neither
        // routine writes shows up as a difference.
        std::vector<uint8_t> xy(X * Y, 1), xz(X * Z, 1);
        std::string message;
        ASSERT_EQ(ResliceRotated(v, message, at, turned, transform, xy.data(), xz.data(), nullptr,
                                 nullptr, nullptr, nullptr),
                  1);
        EXPECT_EQ(planes[k][0], xy) << k;
        EXPECT_EQ(planes[k][1], xz) << k;
        EXPECT_EQ(planes[k][2], std::vector<uint8_t>(Y * Z, 0)) << k;  // not asked for
    }
}

// Through a turned and shifted pose the projections are the maxima of the reslicer's own
// transaxial planes, slice by slice, in 8 and 16 bits.
TEST(ExtractRegistrationViews, TurnedProjectionsAreTheMaximaOfTheReslicersPlanes) {
    RegPose turned;
    turned.SetEulerAngles(25, -10, 40);
    const vec3 shift(1.25f, -0.5f, 0.75f), at(8, 5, 3);
    RigidTransParams transform;
    transform.shift[0] = shift.x;
    transform.shift[1] = shift.y;
    transform.shift[2] = shift.z;
    // A failed ASSERT leaves just this lambda, so the 16-bit round still runs after a failure in
    // the 8-bit one.
    const auto check = [&](auto sample) {
        using T = decltype(sample);
        std::vector<T> voxels = Pattern<T>(5);
        const Img3DRecord record = Record(voxels.data(), sizeof(T));
        std::vector<T> xy(X * Y), xz(X * Z), zy(Y * Z);
        const Img3DRecord* volumes[8] = {&record};
        void* t[8] = {xy.data()};
        void* c[8] = {xz.data()};
        void* s[8] = {zy.data()};
        ASSERT_EQ(ExtractRegistrationViews(at, volumes, &turned, t, c, s, &shift, nullptr, 1), 1);

        ResliceVolume v;
        v.width = X;
        v.height = Y;
        v.slices = Z;
        v.samples = sizeof(T);
        v.centreX = X * 0.5f;
        v.centreY = Y * 0.5f;
        v.pixelX = v.pixelY = v.pixelZ = 10.0f;
        v.data = voxels.data();
        // Zero is the smallest unsigned sample, which makes it a neutral start for the running
        // maxima.
        std::vector<T> top(X * Y, 0), front(X * Z, 0), side(Y * Z, 0), plane(X * Y);
        std::string message;
        // The x and y of the point stay fixed while z steps through all slices; one transaxial
        // plane per step is enough to build the three projections.
        for (int z = 0; z < Z; ++z) {
            ASSERT_EQ(ResliceRotated(v, message, vec3(at.x, at.y, float(z)), turned, transform,
                                     plane.data(), nullptr, nullptr, nullptr, nullptr, nullptr),
                      1);
            for (int y = 0; y < Y; ++y)
                for (int x = 0; x < X; ++x) {
                    const T p = plane[size_t(y) * X + x];
                    top[size_t(y) * X + x] = std::max(top[size_t(y) * X + x], p);
                    front[size_t(z) * X + x] = std::max(front[size_t(z) * X + x], p);
                    side[size_t(z) * Y + y] = std::max(side[size_t(z) * Y + y], p);
                }
        }
        EXPECT_EQ(xy, top);
        EXPECT_EQ(xz, front);
        EXPECT_EQ(zy, side);
        // Guards against an empty success: if the pose moved the whole volume out of view, both
        // sides would be zero and the comparisons above would still hold.
        EXPECT_NE(top, std::vector<T>(X * Y, 0));
    };
    check(uint8_t{});
    check(uint16_t{});
}
