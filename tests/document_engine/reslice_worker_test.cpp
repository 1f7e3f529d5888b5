/*
 * Cuts the transaxial, coronal and sagittal planes through a cursor position and compares them
 * with the test volumes' known values, the image functions' turned slices or a direct oblique
 * sampling. The source is a volume in memory or a page store on disk, which may carry a column
 * copy built beforehand. A request names source, pose, slab, position and plane buffers;
 * ResliceRotatedPart fills the buffers and leaves its end state in the status. Buffers start out
 * as 0xAB, which shows where a cut wrote nothing. The closing tests enter through ResliceRotated,
 * which takes a volume description and a centre instead of a request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/CImg.h"
#include "core/oblique_plane.h"
#include "core/point_rotation.h"
#include "document/engine/reslice_request.h"
#include "document/engine/reslice_rotated.h"
#include "document/engine/worker_status.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_volumes.h"

namespace {

using tq::test::Value16;
using tq::test::Value8;

// The three sizes differ, so a plane cut with two axes exchanged cannot match the expected values.
constexpr int kW = 37, kH = 29, kS = 23;  // a width that is no multiple of 4

// Buffers of the three planes for a source of `rowSamples` x kH x kS samples of `bytes` bytes.
struct Planes {
    // rowSamples already includes the samples of a colour pixel, so samples matters only for zy,
    // whose rows run along y. For colour, rowSamples is 3 * 37 = 111 and a zy row holds 29 * 3 =
    // 87 bytes.
    Planes(int rowSamples, int bytes, int samples = 1)
        : xy(size_t(rowSamples) * kH * bytes, 0xAB),
          xz(size_t(rowSamples) * kS * bytes, 0xAB),
          zy(size_t(kH) * samples * kS * bytes, 0xAB) {}
    std::vector<uint8_t> xy, xz, zy;
};

// The return value, 1 for finished and 0 for not, and the end state, which tells a stop from a
// failure.
struct Outcome {
    int result;
    int state;
};

// Takes the request by value, so a caller can reuse its own for another position. The sizes are
// those of the fixture's volume, counted in pixels even for colour, so a volume of another size
// has to fill its request by hand.
Outcome Reslice(ResliceRequest request, Planes& planes, int x, int y, int z,
                const std::atomic<int32_t>* stop = nullptr,
                int32_t wanted = kPlaneTransaxial | kPlaneCoronal | kPlaneSagittal) {
    // The status lives on this frame, so its state is taken out before the function returns.
    std::atomic<int32_t> status{0};
    request.x = x;
    request.y = y;
    request.z = z;
    request.planes = wanted;
    request.planeXY = planes.xy.data();
    request.planeXZ = planes.xz.data();
    request.planeZY = planes.zy.data();
    request.sliceWidth = kW;
    request.sliceHeight = kH;
    request.slicesLoaded = kS;
    request.status = &status;
    request.stop = stop;
    const int result = ResliceRotatedPart(request, 0);
    return {result, WorkerStatus::State(status.load())};
}

// Only the first Euler angle is set, which leaves the z axis in place and turns each slice within
// its own plane.
RegPose TurnAboutZ(float degrees) {
    RegPose pose;
    pose.SetEulerAngles(degrees, 0, 0);
    return pose;
}

// The memory volume holds 8-bit values and the page store 16-bit ones, each with its own value
// function. Every test gets a fresh pair, so a test may build the column copy or change the
// volume's scale without affecting the next.
class ResliceWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        tq::test::FillVolume8(volume, kW, kH, kS);
        ASSERT_TRUE(tq::test::FillPages(pages16, kW, kH, kS, 2, folder.path().string()));
    }

    // Declared before pages16, which is filled with this folder as its location: members are
    // destroyed in reverse order, so the store goes before the folder does.
    tq::test::TempDir folder;
    VolumeBuffer volume;
    MemManager pages16;
};

TEST_F(ResliceWorkerTest, StraightPlanesAreTheSliceTheRowsAndTheColumnsFromMemoryAndPages) {
    // An inner position, the first and the last corner of the volume, and one off-centre position
    // near two edges.
    const int positions[][3] = {{18, 14, 11}, {0, 0, 0}, {kW - 1, kH - 1, kS - 1}, {5, 27, 1}};
    for (const auto& p : positions) {
        SCOPED_TRACE(::testing::Message() << p[0] << "," << p[1] << "," << p[2]);
        ResliceRequest memory;
        memory.volume = &volume;
        Planes m(kW, 1);
        ASSERT_EQ(Reslice(memory, m, p[0], p[1], p[2]).result, 1);
        ResliceRequest disk;
        disk.pages = &pages16;
        Planes d(kW, 2);
        const Outcome run = Reslice(disk, d, p[0], p[1], p[2]);
        ASSERT_EQ(run.result, 1);
        // 92 is the end state of a finished cut; a stop gives 91 and a failure 101 in the tests
        // below.
        EXPECT_EQ(run.state, 92);
        const auto* xy16 = reinterpret_cast<const uint16_t*>(d.xy.data());
        const auto* xz16 = reinterpret_cast<const uint16_t*>(d.xz.data());
        const auto* zy16 = reinterpret_cast<const uint16_t*>(d.zy.data());
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                ASSERT_EQ(m.xy[size_t(y) * kW + x], Value8(x, y, p[2]));
                ASSERT_EQ(xy16[size_t(y) * kW + x], Value16(x, y, p[2]));
            }
        // Row i of the coronal and the sagittal plane belongs to slice i. The coronal row runs
        // along x, the sagittal row along y.
        for (int i = 0; i < kS; ++i) {
            for (int x = 0; x < kW; ++x) {
                ASSERT_EQ(m.xz[size_t(i) * kW + x], Value8(x, p[1], i));
                ASSERT_EQ(xz16[size_t(i) * kW + x], Value16(x, p[1], i));
            }
            for (int y = 0; y < kH; ++y) {
                ASSERT_EQ(m.zy[size_t(i) * kH + y], Value8(p[0], y, i));
                ASSERT_EQ(zy16[size_t(i) * kH + y], Value16(p[0], y, i));
            }
        }
    }
}

// Planes taller than a band of the pool are cut in several bands: every row lands once, in place.
TEST(ResliceBandsTest, StraightPlanesOfAVolumeTallerThanABandAreWholeFromMemory) {
    constexpr int w = 40, h = 300, s = 260;
    VolumeBuffer volume;
    tq::test::FillVolume8(volume, w, h, s);
    std::vector<uint8_t> xy(size_t(w) * h, 0xAB), xz(size_t(w) * s, 0xAB);
    // Each plane is cut by a call of its own and both buffers are compared only afterwards, so the
    // second cut must also leave the first plane alone.
    for (int32_t planes : {int32_t(kPlaneTransaxial), int32_t(kPlaneCoronal)}) {
        std::atomic<int32_t> status{0};
        ResliceRequest request;
        request.volume = &volume;
        // No sagittal plane is asked for, yet x must lie inside the slice: a column outside it
        // also keeps the coronal plane from being cut whole, as the case table of the next test
        // shows.
        request.x = 3;
        request.y = 211;
        request.z = 197;
        request.planes = planes;
        request.planeXY = xy.data();
        request.planeXZ = xz.data();
        request.sliceWidth = w;
        request.sliceHeight = h;
        request.slicesLoaded = s;
        request.status = &status;
        ASSERT_EQ(ResliceRotatedPart(request, 0), 1);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(xy[size_t(y) * w + x], Value8(x, y, 197)) << y;
    for (int i = 0; i < s; ++i)
        for (int x = 0; x < w; ++x) ASSERT_EQ(xz[size_t(i) * w + x], Value8(x, 211, i)) << i;
}

// Which planes a cut overwrites whole (the others are blanked first) and which cuts are made at
// once on the calling thread.
TEST_F(ResliceWorkerTest, PlanesCutWholeAndCutsMadeAtOnce) {
    constexpr int32_t all = kPlaneTransaxial | kPlaneCoronal | kPlaneSagittal;
    struct Case {
        const char* what;
        bool inMemory;
        float turn;
        int32_t slab, loaded, x, y, z;
        // The planes of which every pixel is overwritten, as a mask of the planes asked for.
        int32_t whole;
        bool atOnce;
    };
    // A slice out of range costs only the transaxial plane. A row or column outside the slice
    // costs both planes that run through the slices. With 22 of 23 slices loaded those two planes
    // would lack their last row, while slice 5 is complete. Only a straight, single-slice cut from
    // memory is made at once, even if its position lies outside.
    const Case cases[] = {
        {"straight, in memory", true, 0, 1, kS, 3, 4, 5, all, true},
        {"straight, pages", false, 0, 1, kS, 3, 4, 5, all, false},
        {"slice outside the volume", true, 0, 1, kS, 3, 4, kS, kPlaneCoronal | kPlaneSagittal,
         true},
        {"row outside the slice", true, 0, 1, kS, 3, kH, 5, kPlaneTransaxial, true},
        {"column outside the slice", false, 0, 1, kS, -1, 4, 5, kPlaneTransaxial, false},
        {"slices still loading", false, 0, 1, kS - 1, 3, 4, 5, kPlaneTransaxial, false},
        {"turned about z", true, 10, 1, kS, 3, 4, 5, 0, false},
        {"slab", true, 0, 3, kS, 3, 4, 5, 0, false},
    };
    // Neither question looks at the result, so these requests carry no plane buffers and no
    // status.
    for (const Case& c : cases) {
        ResliceRequest request;
        if (c.inMemory)
            request.volume = &volume;
        else
            request.pages = &pages16;
        request.pose = TurnAboutZ(c.turn);
        request.slabThickness = c.slab;
        request.slicesLoaded = c.loaded;
        request.x = c.x;
        request.y = c.y;
        request.z = c.z;
        request.planes = all;
        EXPECT_EQ(PlanesCutWhole(request), c.whole) << c.what;
        EXPECT_EQ(CutAtOnce(request), c.atOnce) << c.what;
        // A plane that was not asked for must not appear in the answer, even when it could be cut
        // whole.
        request.planes = kPlaneCoronal;
        EXPECT_EQ(PlanesCutWhole(request), c.whole & kPlaneCoronal) << c.what << ", coronal alone";
    }
}

// A coronal plane alone is read from the page store row by row: row y of every page lands
// packed in its plane row (a page row is padded, the plane's are not), and nothing else is
// written.
TEST_F(ResliceWorkerTest, CoronalPlaneAloneFromPagesIsRowYOfEveryPage) {
    // The first, an inner and the last row, so that an offset error at either end of a page shows.
    for (const int y : {0, 13, kH - 1}) {
        ResliceRequest disk;
        disk.pages = &pages16;
        Planes d(kW, 2);
        const Outcome run = Reslice(disk, d, 3, y, 4, nullptr, kPlaneCoronal);
        ASSERT_EQ(run.result, 1);
        const auto* xz16 = reinterpret_cast<const uint16_t*>(d.xz.data());
        for (int i = 0; i < kS; ++i)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(xz16[size_t(i) * kW + x], Value16(x, y, i)) << x << "," << y << "," << i;
        EXPECT_EQ(d.xy, std::vector<uint8_t>(d.xy.size(), 0xAB));
        EXPECT_EQ(d.zy, std::vector<uint8_t>(d.zy.size(), 0xAB));
    }
}

// With the column copy a load makes, the straight sagittal plane from the page store is one read
// of the copy, byte for byte the cut from memory; grey and colour, alone or with the other
// planes, from either end of the slices. Bytes put into the page file behind the store's back
// do not show, which is how the test knows the copy was read; a write through the store retires
// the copy and the plane follows the pages again.
TEST_F(ResliceWorkerTest, SagittalPlaneFromTheColumnCopyIsTheCutFromMemory) {
    for (const int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        VolumeBuffer memoryVolume;
        tq::test::FillVolume8(memoryVolume, kW, kH, kS, samples);
        MemManager pages;
        ASSERT_TRUE(pages.Create(kS, SIZE{kW * samples, kH}, 4, 1, folder.path().c_str()));
        // One page with its row padding. The rows are copied one by one because they lie stride
        // bytes apart here, while only kW * samples bytes of each are pixels.
        std::vector<uint8_t> page(pages.pageSize);
        for (int z = 0; z < kS; ++z) {
            for (int y = 0; y < kH; ++y)
                std::memcpy(&page[size_t(y) * pages.stride], memoryVolume.Row8(z, y),
                            size_t(kW) * samples);
            ASSERT_TRUE(pages.TransferPage(z, 0, 0, page.data(), 1, nullptr));
        }
        // The argument is the number of bytes that stay together as one voxel: 1 for grey and 3
        // for colour here, and 2 for the 16-bit store further down. The copy is made after the
        // last page is written, since a later write would retire it.
        ASSERT_EQ(pages.BuildColumns(uint32_t(samples)), 1);
        for (const int wanted :
             {int(kPlaneSagittal), kPlaneTransaxial | kPlaneCoronal | kPlaneSagittal}) {
            for (const int x : {0, 17, kW - 1}) {
                SCOPED_TRACE(::testing::Message() << wanted << ", x " << x);
                ResliceRequest memory;
                memory.volume = &memoryVolume;
                memory.samplesPerVoxel = uint8_t(samples);
                Planes m(kW * samples, 1, samples);
                ASSERT_EQ(Reslice(memory, m, x, 11, 4, nullptr, wanted).result, 1);
                ResliceRequest disk;
                disk.pages = &pages;
                disk.samplesPerVoxel = uint8_t(samples);
                Planes d(kW * samples, 1, samples);
                ASSERT_EQ(Reslice(disk, d, x, 11, 4, nullptr, wanted).result, 1);
                EXPECT_EQ(d.zy, m.zy);
                EXPECT_EQ(d.xz, m.xz);
                EXPECT_EQ(d.xy, m.xy);
            }
        }
        // Slice 5 changed in the file alone: the copy keeps the bytes it was made from.
        std::vector<uint8_t> behind(pages.pageSize, 0xEE);
        // PageFile gives the descriptor and the offset of page 5. Writing there with pwrite goes
        // round the store, so the store cannot know that its column copy no longer matches the
        // page.
        off_t at = 0;
        const int file = pages.PageFile(5, &at);
        ASSERT_EQ(pwrite(file, behind.data(), behind.size(), at), ssize_t(behind.size()));
        ResliceRequest memory;
        memory.volume = &memoryVolume;
        memory.samplesPerVoxel = uint8_t(samples);
        Planes m(kW * samples, 1, samples);
        ASSERT_EQ(Reslice(memory, m, 2, 11, 4, nullptr, kPlaneSagittal).result, 1);
        {
            ResliceRequest disk;
            disk.pages = &pages;
            disk.samplesPerVoxel = uint8_t(samples);
            Planes d(kW * samples, 1, samples);
            ASSERT_EQ(Reslice(disk, d, 2, 11, 4, nullptr, kPlaneSagittal).result, 1);
            // If the pages had been read, row 5 of the plane would be 0xEE. Equality with the cut
            // from memory shows that the copy was used.
            EXPECT_EQ(d.zy, m.zy);
        }
        // Page 6 is written through the store, which retires the copy as a whole. The next cut
        // therefore reads the pages and also shows page 5 as it was changed earlier.
        ASSERT_TRUE(pages.TransferPage(6, 0, 0, behind.data(), 1, nullptr));
        ResliceRequest disk;
        disk.pages = &pages;
        disk.samplesPerVoxel = uint8_t(samples);
        Planes d(kW * samples, 1, samples);
        ASSERT_EQ(Reslice(disk, d, 2, 11, 4, nullptr, kPlaneSagittal).result, 1);
        // Bytes of one plane row, 29 for grey and 87 for colour. Rows 5 and 6 are slices 5 and 6,
        // in grey the bytes 145 up to 203.
        const size_t run = size_t(kH) * samples;
        EXPECT_EQ(std::vector<uint8_t>(d.zy.begin() + 5 * run, d.zy.begin() + 7 * run),
                  std::vector<uint8_t>(2 * run, 0xEE));
    }
}

// A 16-bit store's copy holds both bytes of every sample in the plane's order.
TEST_F(ResliceWorkerTest, SixteenBitSagittalPlaneFromTheColumnCopy) {
    // Two bytes a voxel. With 1 the low and high bytes of a sample would be treated as separate
    // columns.
    ASSERT_EQ(pages16.BuildColumns(2), 1);
    ResliceRequest disk;
    disk.pages = &pages16;
    Planes d(kW, 2);
    ASSERT_EQ(Reslice(disk, d, 30, 3, 9, nullptr, kPlaneSagittal).result, 1);
    const auto* zy16 = reinterpret_cast<const uint16_t*>(d.zy.data());
    for (int i = 0; i < kS; ++i)
        for (int y = 0; y < kH; ++y) ASSERT_EQ(zy16[size_t(i) * kH + y], Value16(30, y, i));
    EXPECT_EQ(d.xz, std::vector<uint8_t>(d.xz.size(), 0xAB));
}

// Sample k of a pixel is its grey value plus k, wrapped to 8 bits, so samples that are swapped or
// taken from a neighbouring pixel do not match.
TEST_F(ResliceWorkerTest, ColourSagittalRowsKeepTheThreeSamplesOfEachPixel) {
    VolumeBuffer colour;
    tq::test::FillVolume8(colour, kW, kH, kS, 3);
    ResliceRequest request;
    request.volume = &colour;
    request.samplesPerVoxel = 3;
    Planes planes(3 * kW, 1, 3);
    ASSERT_EQ(Reslice(request, planes, 9, 4, 6).result, 1);
    for (int i = 0; i < kS; ++i)
        for (int y = 0; y < kH; ++y)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(planes.zy[(size_t(i) * kH + y) * 3 + k], uint8_t(Value8(9, y, i) + k));
    // One coronal sample as well: row 5, pixel 10, sample 2 lies at byte 5 * 111 + 32 = 587.
    EXPECT_EQ(planes.xz[size_t(5) * 3 * kW + 3 * 10 + 2], uint8_t(Value8(10, 4, 5) + 2));
}

// What the worker must give for a turn about z: each slice turned as the image functions do.
template <class T>
void ExpectTurnedPlanes(const Planes& planes, float degrees, int x, int y, int z,
                        T (*value)(int, int, int)) {
    // The image functions are given the pose's angle with its sign reversed; the same sign would
    // turn the expected slices the other way.
    const float angle = -degrees;
    // Builds a new image at each call, because Rotate changes the image it is called on and the
    // rows and columns must come from unturned slices.
    auto slice = [&](int i) {
        CImg<T, float> image(kW, kH, 1);
        for (int r = 0; r < kH; ++r)
            for (int c = 0; c < kW; ++c) image.rows[r][c] = value(c, r, i);
        return image;
    };
    CImg<T, float> transaxial = slice(z);
    transaxial.Rotate(angle, 1, 1, 1.0f, false, nullptr, false);
    const T* xy = reinterpret_cast<const T*>(planes.xy.data());
    for (int r = 0; r < kH; ++r)
        for (int c = 0; c < kW; ++c)
            ASSERT_EQ(xy[size_t(r) * kW + c], transaxial.rows[r][c]) << c << "," << r;
    // The cursor is turned once and the point serves for every slice, since a turn about z moves
    // the same pixel of each slice alike.
    int px = 0, py = 0;
    RotatePointInImage(&px, &py, x, y, angle, kW, kH);
    std::vector<T> row(kW), column(kH);
    const T* xz = reinterpret_cast<const T*>(planes.xz.data());
    const T* zy = reinterpret_cast<const T*>(planes.zy.data());
    for (int i = 0; i < kS; ++i) {
        ASSERT_TRUE(
            slice(i).GetRotatedRowColumn(angle, px, py, row.data(), column.data(), 1, 1, false));
        for (int c = 0; c < kW; ++c) ASSERT_EQ(xz[size_t(i) * kW + c], row[c]) << "slice " << i;
        for (int r = 0; r < kH; ++r) ASSERT_EQ(zy[size_t(i) * kH + r], column[r]) << "slice " << i;
    }
}

TEST_F(ResliceWorkerTest, TurnAboutZFromMemoryAndPagesIsTheTurnedSliceAndItsTurnedRowAndColumn) {
    ResliceRequest memory;
    memory.volume = &volume;
    memory.pose = TurnAboutZ(30);
    Planes m(kW, 1);
    ASSERT_EQ(Reslice(memory, m, 20, 9, 7).result, 1);
    // The expected planes use the angle read back from the pose, not the 30 put in, so both sides
    // round alike. This call reports success with 0, unlike the reslice calls, which return 1.
    float degrees = 0;
    ASSERT_EQ(GetRotationAngleZ(memory.pose, &degrees), 0);
    ExpectTurnedPlanes<uint8_t>(m, degrees, 20, 9, 7, Value8);

    ResliceRequest disk;
    disk.pages = &pages16;
    disk.pose = TurnAboutZ(-75);
    Planes d(kW, 2);
    ASSERT_EQ(Reslice(disk, d, 16, 17, 19).result, 1);
    ASSERT_EQ(GetRotationAngleZ(disk.pose, &degrees), 0);
    ExpectTurnedPlanes<uint16_t>(d, degrees, 16, 17, 19, Value16);
    // Nearly a quarter turn, the turned row's few columns come from the column copy.
    ASSERT_EQ(pages16.BuildColumns(2), 1);
    disk.pose = TurnAboutZ(-85);
    Planes c(kW, 2);
    ASSERT_EQ(Reslice(disk, c, 16, 17, 19).result, 1);
    ASSERT_EQ(GetRotationAngleZ(disk.pose, &degrees), 0);
    ExpectTurnedPlanes<uint16_t>(c, degrees, 16, 17, 19, Value16);
}

// Turned about z, a page store's coronal and sagittal rows come from the rows (and, with the
// column copy, the columns) the turned lines cross: the planes are the cut from memory, and the
// bytes read are a band around the cursor at small turns and never more than every slice.
TEST_F(ResliceWorkerTest, TurnedRowsFromPagesReadOnlyWhatTheTurnedLinesCross) {
    constexpr int kSide = 256, kSlices = 8;
    VolumeBuffer memoryVolume;
    tq::test::FillVolume8(memoryVolume, kSide, kSide, kSlices);
    constexpr int kBoth = kPlaneCoronal | kPlaneSagittal;
    const struct {
        bool copy;
        float degrees;
        int planes;
        double most;  // bytes read, as a share of the slices' rows
    } cases[] = {
        {false, 5, kPlaneCoronal, 0.15},   {false, 5, kBoth, 1.0},
        {false, 95, kPlaneSagittal, 0.15}, {true, 5, kBoth, 0.3},
        {true, -85, kBoth, 0.3},           {true, 185, kBoth, 0.3},
        {true, 20, kPlaneSagittal, 0.45},  {true, 45, kBoth, 0.9},
        {true, 120, kBoth, 1.0},           {true, 60, kBoth, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.copy << ", " << c.degrees << ", " << c.planes);
        // A new store for each case, so that a column copy from an earlier case cannot lower the
        // bytes read in one that has none.
        MemManager pages;
        ASSERT_TRUE(tq::test::FillPages(pages, kSide, kSide, kSlices, 1, folder.path().string()));
        if (c.copy) {
            ASSERT_EQ(pages.BuildColumns(1), 1);
        }
        // The first index is the source, 0 for memory and 1 for the page store; the second is the
        // plane, 0 coronal and 1 sagittal. A plane not asked for keeps its 0xAB from both sources,
        // so the final comparison covers it too.
        std::vector<uint8_t> planes[2][2];
        for (int from = 0; from < 2; ++from) {
            ResliceRequest request;
            if (from == 0)
                request.volume = &memoryVolume;
            else
                request.pages = &pages;
            std::atomic<int32_t> status{0};
            for (auto& plane : planes[from]) plane.assign(size_t(kSide) * kSlices, 0xAB);
            request.x = 100;
            request.y = 140;
            request.z = 3;
            request.pose = TurnAboutZ(c.degrees);
            request.planes = c.planes;
            request.planeXZ = planes[from][0].data();
            request.planeZY = planes[from][1].data();
            request.sliceWidth = request.sliceHeight = kSide;
            request.slicesLoaded = kSlices;
            request.status = &status;
            // The counter is a running total, so only the difference belongs to this cut and not
            // to filling the store or building the copy.
            const uint64_t before = pages.BytesRead();
            ASSERT_EQ(ResliceRotatedPart(request, 0), 1);
            if (from == 1) {
                // The whole is 8 slices of 256 rows at stride bytes, padding included. A share of
                // 1.0 therefore means that each slice's rows were read once over.
                const double share =
                    double(pages.BytesRead() - before) / (double(kSlices) * kSide * pages.stride);
                EXPECT_LE(share, c.most);
                // A share of zero would mean that the reads were not counted, and the upper limit
                // would then prove nothing.
                EXPECT_GT(share, 0.0);
            }
        }
        EXPECT_EQ(planes[1][0], planes[0][0]);
        EXPECT_EQ(planes[1][1], planes[0][1]);
    }
}

TEST_F(ResliceWorkerTest, AnAngleWithinATenThousandthOfADegreeOfAWholeTurnLeavesTheSliceUnturned) {
    // Half of the tolerance on either side of zero; the negative angle lies just short of a whole
    // turn.
    for (float degrees : {0.00005f, -0.00005f}) {
        ResliceRequest request;
        request.volume = &volume;
        request.pose = TurnAboutZ(degrees);
        Planes planes(kW, 1);
        ASSERT_EQ(Reslice(request, planes, 4, 4, 8).result, 1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ASSERT_EQ(planes.xy[size_t(y) * kW + x], Value8(x, y, 8));
    }
}

TEST_F(ResliceWorkerTest, GeneralTurnSamplesThroughTheTurnedPositionFromMemoryAndFailsFromPages) {
    // Slices 1.5 pixels apart, so that a cut which confuses slice numbers with distances along z
    // is found out.
    volume.scaleZ = 1.5f;
    ResliceRequest request;
    request.volume = &volume;
    request.pose.SetEulerAngles(20, 35, 10);
    Planes planes(kW, 1);
    const int x = 15, y = 11, z = 9;
    ASSERT_EQ(Reslice(request, planes, x, y, z).result, 1);

    // Centre of the volume in pixel units: 18, 14 and (23 * 1.5 - 1) / 2 = 16.75. The cursor's
    // offset from it is -3, -3 and 9 * 1.5 - 16.75 = -3.25.
    const float j = 1.5f, cx = (kW - 1) / 2.0f, cy = (kH - 1) / 2.0f, cz = (kS * j - 1) / 2;
    vec3 w;
    request.pose.FromPoseCoords(w, vec3(x - cx, y - cy, z * j - cz));
    // The turned offset goes back to voxel positions, z divided by j to give a slice number again.
    // Adding 0.5 and truncating repeats the worker's rounding; another rounding could move the
    // centre by one voxel and the byte comparison would fail.
    const vec3 centre(std::trunc(w.x + cx + 0.5f), std::trunc(w.y + cy + 0.5f),
                      std::trunc((w.z + cz) / j + 0.5f));
    Planes expected(kW, 1);
    const SIZE xy{kW, kH}, xz{kW, kS}, zy{kH, kS};
    const RegPose& p = request.pose;
    // Each plane is spanned by the two pose axes that replace its own. The planes with slices down
    // their rows also pass j, because a step of one row there is 1.5 pixels long.
    SampleObliquePlane8(&volume, centre, p.axis0, p.axis1, expected.xy.data(), &xy, nullptr,
                        nullptr, 1, 1, 1, nullptr);
    SampleObliquePlane8(&volume, centre, p.axis0, p.axis2, expected.xz.data(), &xz, nullptr,
                        nullptr, 1, j, 1, nullptr);
    SampleObliquePlane8(&volume, centre, p.axis1, p.axis2, expected.zy.data(), &zy, nullptr,
                        nullptr, 1, j, 1, nullptr);
    EXPECT_EQ(planes.xy, expected.xy);
    EXPECT_EQ(planes.xz, expected.xz);
    EXPECT_EQ(planes.zy, expected.zy);

    // A general turn is not cut from a page store: the part returns 0 with state 101, not the 91
    // of a stop.
    ResliceRequest disk;
    disk.pages = &pages16;
    disk.pose = request.pose;
    Planes untouched(kW, 2);
    const Outcome run = Reslice(disk, untouched, x, y, z);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.state, 101);
}

TEST_F(ResliceWorkerTest,
       PositionOutsideTheSlicesFinishesWithoutTouchingThePlanesAndAStopEndsAt91) {
    ResliceRequest request;
    request.pages = &pages16;
    Planes planes(kW, 2);
    // kS is one past the last slice, 22. Such a position counts as finished, not as a failure, and
    // the buffers keep what they held.
    const Outcome outside = Reslice(request, planes, 1, 1, kS);
    EXPECT_EQ(outside.result, 1);
    EXPECT_EQ(outside.state, 92);
    EXPECT_EQ(planes.xy, std::vector<uint8_t>(planes.xy.size(), 0xAB));
    EXPECT_EQ(planes.zy, std::vector<uint8_t>(planes.zy.size(), 0xAB));

    // The stop is already set when the cut starts. The position is valid this time, so the 0 and
    // the 91 can only come from the stop.
    const std::atomic<int32_t> stop{1};
    const Outcome stopped = Reslice(request, planes, 1, 1, 1, &stop);
    EXPECT_EQ(stopped.result, 0);
    EXPECT_EQ(stopped.state, 91);
}

// The range is half open. Slice 10 with thickness 5 gives 8 to 12, and an even thickness takes one
// more slice before than after: slice 3 with 4 gives 1 to 4. Near the start the far side shrinks
// too, so slice 1 gives 0 to 2 and slice 0 only itself. At the upper end slice 98 keeps 96 to 99
// and slice 99 keeps 98 and 99.
TEST(SlabRangeTest, SlabsAreCentredWhereTheyFitAndMirroredIntoTheVolumeAtItsEnds) {
    const struct {
        int slice, thickness, count, first, last;
    } cases[] = {{0, 5, 100, 0, 1},     {1, 5, 100, 0, 3},     {10, 5, 100, 8, 13},
                 {98, 5, 100, 96, 100}, {99, 5, 100, 98, 100}, {3, 4, 10, 1, 5}};
    for (const auto& c : cases) {
        int first = -1, last = -1;
        SlabRange(c.slice, c.thickness, c.count, first, last);
        EXPECT_EQ(first, c.first) << c.slice;
        EXPECT_EQ(last, c.last) << c.slice;
    }
}

TEST_F(ResliceWorkerTest, TransaxialSlabFromPagesIsTheMaximumMinimumOrRoundedMeanOfItsSlices) {
    // Method 1 is the maximum, 2 the minimum and 0 the mean.
    for (int method : {1, 2, 0}) {
        ResliceRequest request;
        request.pages = &pages16;
        request.slabThickness = 5;
        request.slabMethod = method;
        Planes planes(kW, 2);
        std::atomic<int32_t> status{0};
        // A transaxial slab from the page store needs no slice size and no x or y, so these stay
        // unset.
        request.z = 10;
        request.planes = kPlaneTransaxial;
        request.planeXY = planes.xy.data();
        request.slicesLoaded = kS;
        request.status = &status;
        ASSERT_EQ(ResliceRotatedPart(request, 0), 1);
        const auto* xy = reinterpret_cast<const uint16_t*>(planes.xy.data());
        for (int y = 0; y < kH; y += 7)
            for (int x = 0; x < kW; x += 5) {
                // Values grow with z, so the slab [8, 13) has its maximum at 12, minimum at 8.
                float sum = 0;
                for (int k = 8; k < 13; ++k) sum += Value16(x, y, k);
                // Adding 0.5 before the cut to an integer rounds the mean. The sum of five 16-bit
                // values stays below 2^24, so the float holds it exactly.
                const uint16_t want = method == 1   ? Value16(x, y, 12)
                                      : method == 2 ? Value16(x, y, 8)
                                                    : uint16_t(sum / 5 + 0.5f);
                ASSERT_EQ(xy[size_t(y) * kW + x], want) << method;
            }
    }
}

}  // namespace

namespace {

TEST_F(ResliceWorkerTest, RegistrationResliceCutsStraightPlanesThroughTheCentreFromEitherSource) {
    std::string message;
    // The volume description takes one block with rows of kW bytes and no padding, so the rows are
    // gathered one by one.
    std::vector<uint8_t> packed(size_t(kW) * kH * kS);
    for (int z = 0; z < kS; ++z)
        for (int y = 0; y < kH; ++y)
            std::memcpy(&packed[(size_t(z) * kH + y) * kW], volume.Row8(z, y), kW);
    ResliceVolume memory;
    memory.width = kW;
    memory.height = kH;
    memory.slices = kS;
    memory.centreX = (kW - 1) / 2.0f;
    memory.centreY = (kH - 1) / 2.0f;
    memory.data = packed.data();
    Planes m(kW, 1);
    // Starts at a value that is no percentage, so the 100 checked below must have been written by
    // the call.
    int progress = -1;
    ASSERT_EQ(ResliceRotated(memory, message, vec3(memory.centreX, memory.centreY, 6), RegPose(),
                             RigidTransParams{}, m.xy.data(), nullptr, nullptr, &progress, nullptr,
                             nullptr),
              1)
        << message;
    EXPECT_EQ(progress, 100);
    // The same plane sampled directly from a volume with the same centre.
    volume.centreX = memory.centreX;
    volume.centreY = memory.centreY;
    // Half the slice count, 11.5, where x and y use (n - 1) / 2. The direct sampling needs the
    // same centre as the reslice for the bytes to agree.
    volume.centreZ = kS * 0.5f;
    Planes direct(kW, 1);
    const SIZE size{kW, kH};
    SampleObliquePlane8(&volume, vec3(memory.centreX, memory.centreY, 6), vec3(1, 0, 0),
                        vec3(0, 1, 0), direct.xy.data(), &size, nullptr, nullptr, 1, 1, 1, nullptr);
    EXPECT_EQ(m.xy, direct.xy);

    // Same geometry, but without data and with the page store as the source; samples is 2 for its
    // 16-bit values.
    ResliceVolume disk = memory;
    disk.data = nullptr;
    disk.samples = 2;
    disk.pages = &pages16;
    Planes d(kW, 2);
    ASSERT_EQ(ResliceRotated(disk, message, vec3(12, 20, 9), RegPose(), RigidTransParams{},
                             d.xy.data(), d.xz.data(), d.zy.data(), &progress, nullptr, nullptr),
              1)
        << message;
    EXPECT_EQ(progress, 100);
    const auto* xy = reinterpret_cast<const uint16_t*>(d.xy.data());
    const auto* xz = reinterpret_cast<const uint16_t*>(d.xz.data());
    const auto* zy = reinterpret_cast<const uint16_t*>(d.zy.data());
    // One pixel from each plane: the cursor fixes z = 9 for the transaxial, y = 20 for the coronal
    // and x = 12 for the sagittal one.
    EXPECT_EQ(xy[size_t(3) * kW + 4], Value16(4, 3, 9));
    EXPECT_EQ(xz[size_t(15) * kW + 4], Value16(4, 20, 15));
    EXPECT_EQ(zy[size_t(15) * kH + 4], Value16(12, 4, 15));
}

TEST_F(ResliceWorkerTest, RegistrationResliceRefusals) {
    std::string message;
    ResliceVolume disk;
    disk.width = kW;
    disk.height = kH;
    disk.slices = kS;
    disk.samples = 2;
    disk.pages = &pages16;
    Planes planes(kW, 2);
    // The pose stays unturned, so the turn in the rigid parameters is enough on its own to be
    // refused for a page store.
    RigidTransParams turned;
    turned.angle[1] = 10;
    EXPECT_EQ(ResliceRotated(disk, message, vec3(1, 1, 1), RegPose(), turned, planes.xy.data(),
                             nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(message,
              "Not implemented: 3D rotation/shift required, but data is kept in a memory-mapped "
              "file. \n");
    // A non-zero cancel value ends the reslice with 0, though the volume and pose would otherwise
    // be accepted.
    const int cancel = 1;
    EXPECT_EQ(ResliceRotated(disk, message, vec3(1, 1, 1), RegPose(), RigidTransParams{},
                             planes.xy.data(), nullptr, nullptr, nullptr, &cancel, nullptr),
              0);
    // Now neither data nor pages is set. The comparison is exact, so the text of the first refusal
    // must no longer be in the message.
    disk.pages = nullptr;
    EXPECT_EQ(ResliceRotated(disk, message, vec3(1, 1, 1), RegPose(), RigidTransParams{},
                             planes.xy.data(), nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(message, "Image volume is not initialized properly: no image found. \n");
}

}  // namespace
