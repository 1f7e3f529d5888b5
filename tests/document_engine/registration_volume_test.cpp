// The registration volume's checks, plan and fills over small real series.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/MemPageView.h"
#include "document/engine/registration_volume.h"
#include "platform/temp_folder.h"
#include "tests/support/registration_records.h"
#include "tests/support/stop_after.h"
#include "tests/support/temp_dir.h"
#include "tests/support/value_series.h"

namespace {

uint8_t Grey8(int x, int y, int s) { return static_cast<uint8_t>(x * 7 + y * 3 + s * 11 + 1); }
uint16_t Grey16(int x, int y, int s) { return static_cast<uint16_t>(x * 300 + y * 17 + s * 1000); }

using Records = tq::test::RegistrationRecords;

TEST(RegistrationVolume, MemoryLimit) {
    EXPECT_DOUBLE_EQ(LoadMemoryLimit(1.5e9), 1.35e9);
    EXPECT_DOUBLE_EQ(LoadMemoryLimit(3e9), 2.8e9);
    EXPECT_DOUBLE_EQ(LoadMemoryLimit(2e9), 1.8e9);
    EXPECT_DOUBLE_EQ(LoadMemoryLimit(1e8), 9e7);
}

// Each failed check appends its own text and nothing else.
TEST(RegistrationVolume, Checks) {
    std::vector<uint8_t> out(16 * 12 * 8);
    MemManager disk;
    struct Case {
        void (*spoil)(Records&);
        const char* text;
    };
    const Case cases[] = {
        {[](Records&) {}, ""},
        {[](Records& r) { r.img3D.pImgDscpGlobal = nullptr; },
         "  Global image description in img3D is not initialized!"},
        {[](Records& r) { r.global.NrSlice = 0; },
         "  Global image description in img3D is not properly defined!"},
        {[](Records& r) { r.img3D.pixelSizeZ = 0; },
         "  Image description in img3D is not properly defined!"},
        {[](Records& r) {
             r.ds.iTotalSeq = 500;
             r.global.NrSlice = 499;
         },
         "  Inconsistent input (dsInfoOrig.iTotalSeq != img3D.pImgDscpGlobal->NrSlice)!"},
        {[](Records& r) { r.ds.iSeqStep = 2; },
         "  Inconsistent input (z-pixel is not multiple of x/y-pixel; or sequence step does not "
         "correspond to z/x-pixel ratio)!"},
        {[](Records& r) { r.img3D.pixelSizeY = 0.02f; }, "  Non isotropical 2D pixel (global)!"},
        {[](Records& r) { r.img3D.memoryOutput = nullptr; },
         "  Output array (RAM or MemManager) is not initialized. "},
    };
    for (const Case& c : cases) {
        Records r;
        r.img3D.memoryOutput = out.data();
        c.spoil(r);
        std::string message = "head";
        EXPECT_EQ(CheckRegistrationRecords(r.img3D, r.ds, message), c.text[0] == '\0');
        EXPECT_EQ(message, std::string("head") + c.text);
    }
    Records both;
    both.img3D.memoryOutput = out.data();
    both.img3D.diskOutput = &disk;
    std::string message;
    EXPECT_FALSE(CheckRegistrationRecords(both.img3D, both.ds, message));
    EXPECT_EQ(message, "  Confusion, Both output arrays (in RAM and MemManager) are initialized! ");
}

// Equal pixel sizes read the region as it is; a local pixel 2.5 times the global one reads
// 3 x 3 blocks, grows the region by 2 and steps 2.5 / 3 intermediate voxels a pixel.
TEST(RegistrationVolume, Plans) {
    Records r;
    RegistrationPlan p = PlanRegistrationLoad(r.img3D, 0);
    EXPECT_EQ(p.fx, 1);
    EXPECT_EQ(p.fz, 1);
    EXPECT_FALSE(p.nonIntegerPlane);
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.height, 12);
    EXPECT_EQ(SlicesThatFit(p, 1e9), 8);  // one fill when memory allows

    r.global.width = r.global.height = 1000;
    r.img3D.width = r.img3D.height = 100;
    r.img3D.pixelSizeX = r.img3D.pixelSizeY = 0.025f;
    p = PlanRegistrationLoad(r.img3D, 0);
    EXPECT_EQ(p.fx, 3);
    EXPECT_TRUE(p.nonIntegerPlane);
    EXPECT_EQ(p.regionWidth, 252);
    EXPECT_EQ(p.width, 84);
    EXPECT_FLOAT_EQ(p.rxy / p.fx, 2.5f / 3);

    // A slice ratio of 2.4 read two slices per intermediate slice: one fill of one slice
    // still gives an output slice instead of reading the same slices for ever.
    r.img3D.pixelSizeZ = 0.024f;
    p = PlanRegistrationLoad(r.img3D, 1);
    EXPECT_EQ(p.fz, 2);
    EXPECT_TRUE(p.nonIntegerZ);
    EXPECT_EQ(p.group, 4);
    EXPECT_TRUE(p.averageSlices);
    EXPECT_EQ(OutputSlicesPerFill(p, 1), 1);
    EXPECT_EQ(OutputSlicesPerFill(p, 7), 5);
}

using tq::test::StopAfter;

class RegistrationFillTest : public ::testing::Test {
protected:
    RegistrationFill Fill(const std::string& file) {
        RegistrationFill fill;
        fill.read.fileName = file;
        fill.read.windowLow = 0;
        fill.read.windowHigh = 65535;
        return fill;
    }

    tq::test::TempDir dir_;
};

// Equal grids copy the series; with memory for two slices the series is read in fills of two,
// and Stop before the second fill keeps the first fill's slices.
TEST_F(RegistrationFillTest, FillsAndStop) {
    const auto files = tq::test::WriteValueSeries(
        dir_.file("bmp"), FixtureFormat::Bmp8, 16, 12, 8,
        [](int x, int y, int s) { return uint16_t(Grey8(x, y, s) << 8); });
    Records r;
    std::vector<uint8_t> out(16 * 12 * 8);
    r.img3D.memoryOutput = out.data();
    const RegistrationPlan plan = PlanRegistrationLoad(r.img3D, 0);
    const RegistrationFill fill = Fill(files[0]);
    std::string message = "Failed in LoadFromDisk(): \n";
    StopAfter never(1000);
    ASSERT_EQ(FillRegistrationVolume(r.img3D, plan, fill, ImageReadContext{}, 400, &never, message),
              1)
        << message;
    EXPECT_EQ(message, "");
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(out[(z * 12 + y) * 16 + x], Grey8(x, y, z)) << x << " " << y << " " << z;
    EXPECT_EQ(never.texts.front(), "Load " + files[0]);
    EXPECT_EQ(never.texts[2], "Load (2-slices @ 2): scan0000.bmp ");

    std::fill(out.begin(), out.end(), 0);
    StopAfter stop(3);  // the first fill asks once before it and once per slice
    EXPECT_EQ(FillRegistrationVolume(r.img3D, plan, fill, ImageReadContext{}, 400, &stop, message),
              0);
    EXPECT_EQ(message, "\nCancelled.");
    EXPECT_EQ(out[(1 * 12 + 5) * 16 + 5], Grey8(5, 5, 1));
    EXPECT_EQ(out[(2 * 12 + 5) * 16 + 5], 0);

    message = "Failed in LoadFromDisk(): \n";
    EXPECT_EQ(FillRegistrationVolume(r.img3D, plan, fill, ImageReadContext{}, 0, &never, message),
              0);
    EXPECT_EQ(message,
              "Failed in LoadFromDisk(): \n\n  Failed to allocate minimum intermediate 3D "
              "volume of 1 x 16 x 12 x 1 (0.00MB)\n  Current available memory is: 0.00 MB ");
}

// A local pixel 2.5 times the global one over a uniform series: every output pixel whose
// samples lie in the blocks read shows the series' value.
TEST_F(RegistrationFillTest, CoarserPixelsSampleTheBlockMeans) {
    const auto files = tq::test::WriteValueSeries(dir_.file("flat"), FixtureFormat::Bmp8, 16, 12, 8,
                                                  [](int, int, int) { return uint16_t(100 << 8); });
    Records r;
    r.img3D.width = 6;
    r.img3D.height = 4;
    r.img3D.stride = 6;
    r.img3D.pixelSizeX = r.img3D.pixelSizeY = 0.025f;
    r.img3D.startX = 8 / 2.5f;  // the dataset's centre
    r.img3D.startY = 6 / 2.5f;
    std::vector<uint8_t> out(6 * 4 * 8);
    r.img3D.memoryOutput = out.data();
    RegistrationFill fill = Fill(files[0]);
    fill.keepStart = 1;
    std::string message;
    ASSERT_EQ(FillRegistrationVolume(r.img3D, PlanRegistrationLoad(r.img3D, 0), fill,
                                     ImageReadContext{}, 1e9, nullptr, message),
              1)
        << message;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)  // the sixth column reaches past the blocks read
                ASSERT_EQ(out[(z * 4 + y) * 6 + x], 100) << x << " " << y << " " << z;
}

// 16-bit data into a 16-bit page store, every value counted in its histogram entry (v / 256);
// a file that cannot be read ends the fill with the reader's text and the refill text.
TEST_F(RegistrationFillTest, SixteenBitsOnDiskWithHistogram) {
    const auto files =
        tq::test::WriteValueSeries(dir_.file("tif"), FixtureFormat::Tif16, 16, 12, 8, Grey16);
    Records r;
    r.global.bytesPerPixel = 2;
    r.img3D.outputKind = 2;
    MemManager disk;
    ASSERT_TRUE(disk.Create(8, SIZE{16, 12}, 4, 2, TarvelTempFolder().c_str()));
    r.img3D.diskOutput = &disk;
    float histogram[256] = {};
    r.img3D.histogram = histogram;
    RegistrationFill fill = Fill(files[0]);
    fill.histogram = 1;
    std::string message;
    ASSERT_EQ(FillRegistrationVolume(r.img3D, PlanRegistrationLoad(r.img3D, 0), fill,
                                     ImageReadContext{}, 1e9, nullptr, message),
              1)
        << message;
    float expected[256] = {};
    MemPageView view;
    for (int z = 0; z < 8; ++z) {
        ASSERT_TRUE(view.AttachPage(&disk, z, 1, 0, 0, nullptr));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint16_t v = Grey16(x, y, z);
                ASSERT_EQ(reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(view.viewBase) +
                                                            size_t(y) * disk.stride)[x],
                          v)
                    << x << " " << y << " " << z;
                if (v != 0) expected[v >> 8] += 1;
            }
    }
    view.Detach();
    for (int k = 0; k < 256; ++k) ASSERT_EQ(histogram[k], expected[k]) << k;

    tq::test::WriteFileBytes(files[3], "II*\0garbage");
    EXPECT_EQ(FillRegistrationVolume(r.img3D, PlanRegistrationLoad(r.img3D, 0), fill,
                                     ImageReadContext{}, 1e9, nullptr, message),
              0);
    EXPECT_EQ(message.rfind("\nFailed reading " + files[3], 0), 0u) << message;
    EXPECT_NE(message.find("\n   Failed to refill intermediate 3D image buffer (8 x 16 x 12, "
                           "starting sequence: 0)."),
              std::string::npos)
        << message;
}

}  // namespace
