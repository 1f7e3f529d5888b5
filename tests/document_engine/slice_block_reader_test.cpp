// The block reader over small real series: every voxel is checked against the mean computed
// here from the values the series was written with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "document/engine/slice_block_reader.h"
#include "formats/bmp_file.h"
#include "tests/support/stop_after.h"
#include "tests/support/temp_dir.h"
#include "tests/support/value_series.h"

namespace {

using tq::test::WriteValueSeries;

uint8_t Grey8(int x, int y, int s) { return static_cast<uint8_t>(x * 7 + y * 3 + s * 11); }
uint16_t Grey16(int x, int y, int s) { return static_cast<uint16_t>(x * 300 + y * 17 + s * 1000); }

class SliceBlockReaderTest : public ::testing::Test {
protected:
    // An 8-bit BMP series of 16 x 12 pixels and a 16-bit TIFF one, 10 micrometres, 8 images.
    void SetUp() override {
        bmp_ = WriteValueSeries(dir_.file("bmp"), FixtureFormat::Bmp8, 16, 12, 8,
                                [](int x, int y, int s) { return uint16_t(Grey8(x, y, s) << 8); });
        tif_ = WriteValueSeries(dir_.file("tif"), FixtureFormat::Tif16, 16, 12, 8, Grey16);
    }

    // A zero-offset volume whose voxel is `pixels` source pixels wide and `ratio` times as deep.
    static void Shape(VolumeBuffer& volume, int slices, int width, int height, bool sixteen,
                      float pixels, float ratio) {
        if (sixteen)
            AllocateVolume16(&volume, slices, width, height, 1, 0, 0, 0, 0, 0, 0, 1);
        else
            AllocateVolume8(&volume, slices, width, height, 1, 0, 0, 0, 0, 0, 0, 1);
        volume.scaleX = 0.01f * pixels;
        volume.scaleZ = ratio;
    }

    int Read(SliceBlockRequest& request, BlockReadProgress* progress = nullptr) {
        return ReadSliceBlock(request, ImageReadContext{}, progress, message_);
    }

    tq::test::TempDir dir_;
    std::vector<std::string> bmp_, tif_;
    std::string message_;
};

SliceBlockRequest Request(const std::string& file, VolumeBuffer* v8, VolumeBuffer* v16,
                          uint16_t low = 0, uint16_t high = 0) {
    SliceBlockRequest request;
    request.fileName = file;
    request.maxSlices = 100;
    request.volume8 = v8;
    request.volume16 = v16;
    request.windowLow = low;
    request.windowHigh = high;
    return request;
}

// Voxel size equal to the pixel size: plain copies of the covered rectangle, from the start
// sequence on; an 8-bit window 0..255 applies and changes nothing, 0..256 does not apply.
TEST_F(SliceBlockReaderTest, EqualSizesCopyTheRegion) {
    for (uint16_t high : {0, 255, 256}) {
        VolumeBuffer volume;
        Shape(volume, 4, 16, 12, false, 1, 1);
        auto request = Request(bmp_[0], &volume, nullptr, 0, high);
        request.startSequence = 2;
        ASSERT_EQ(Read(request), 1) << message_;
        EXPECT_EQ(message_, "");
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(volume.Row8(z, y)[x], Grey8(x, y, z + 2)) << high << " " << z;
    }
}

// f = 2 and fz = 2 without averaging over slices: the middle slice of each group is read and
// 2 x 2 blocks are averaged; with the flag both slices count (divisor 8).
TEST_F(SliceBlockReaderTest, BlocksAveragedInPlaneAndOverSlices) {
    for (int flag : {0, 1}) {
        VolumeBuffer volume;
        Shape(volume, 4, 8, 6, false, 2, 1);
        auto request = Request(bmp_[0], &volume, nullptr);
        request.averageSlices = flag;
        ASSERT_EQ(Read(request), 1) << message_;
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x) {
                    double sum = 0;
                    for (int s = flag ? 2 * z : 2 * z + 1; s <= 2 * z + 1; ++s)
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx) sum += Grey8(2 * x + dx, 2 * y + dy, s);
                    const int expected = int(sum / (flag ? 8 : 4) + 0.5);
                    ASSERT_EQ(volume.Row8(z, y)[x], expected) << flag << " " << x << " " << y;
                }
    }
}

// 16-bit files: into a 16-bit volume unchanged or as rounded block means, into an 8-bit one
// through the window (0..65535 keeps the high byte).
TEST_F(SliceBlockReaderTest, SixteenBitRoads) {
    VolumeBuffer v16;
    Shape(v16, 8, 16, 12, true, 1, 1);
    auto request = Request(tif_[0], nullptr, &v16);
    ASSERT_EQ(Read(request), 1) << message_;
    EXPECT_EQ(v16.Row16(5, 7)[9], Grey16(9, 7, 5));

    Shape(v16, 4, 8, 6, true, 2, 1);
    ASSERT_EQ(Read(request), 1) << message_;
    const double sum = Grey16(2, 4, 3) + Grey16(3, 4, 3) + Grey16(2, 5, 3) + Grey16(3, 5, 3);
    EXPECT_EQ(v16.Row16(1, 2)[1], uint16_t(sum / 4 + 0.5));

    struct Case {
        uint16_t low, high;
    };
    for (const Case c : {Case{0, 65535}, Case{1000, 3000}}) {
        VolumeBuffer v8;
        Shape(v8, 8, 16, 12, false, 1, 1);
        auto to8 = Request(tif_[0], &v8, nullptr, c.low, c.high);
        ASSERT_EQ(Read(to8), 1) << message_;
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 16; ++x) {
                const int v = Grey16(x, 3, z);
                const int expected = c.high == 65535 ? v >> 8
                                     : v <= c.low    ? 0
                                     : v >= c.high
                                         ? 255
                                         : int((v - c.low) * 255.0 / (c.high - c.low) + 0.5);
                ASSERT_EQ(v8.Row8(z, 3)[x], expected) << c.low << " " << x << " " << z;
            }
    }
}

// A volume placed at (2, 3) of its grid reads the files from pixel (2 f, 3 f) on, plus the
// extra offset; a start in the sequence moves the slices.
TEST_F(SliceBlockReaderTest, OffsetsMoveTheRegion) {
    for (const auto* files : {&bmp_, &tif_}) {
        const bool sixteen = files == &tif_;
        VolumeBuffer volume;
        Shape(volume, 2, 4, 3, sixteen, 1, 1);
        volume.offsetX = 2;
        volume.offsetY = 3;
        const int32_t extra[3] = {1, 2, 3};
        auto request =
            Request((*files)[0], sixteen ? nullptr : &volume, sixteen ? &volume : nullptr);
        request.extraOffset = extra;
        request.startSequence = 1;
        ASSERT_EQ(Read(request), 1) << message_;
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int got = sixteen ? volume.Row16(z, y)[x] : volume.Row8(z, y)[x];
                    const int want =
                        sixteen ? Grey16(x + 3, y + 5, z + 4) : Grey8(x + 3, y + 5, z + 4);
                    ASSERT_EQ(got, want) << sixteen << " " << x << " " << y << " " << z;
                }
    }
}

// An 8-bit file into a 16-bit volume without averaging stores its values.
TEST_F(SliceBlockReaderTest, EightBitFileIntoSixteenBitVolumeKeepsItsValues) {
    VolumeBuffer v16;
    Shape(v16, 2, 16, 12, true, 1, 1);
    auto request = Request(bmp_[0], nullptr, &v16);
    ASSERT_EQ(Read(request), 1) << message_;
    EXPECT_EQ(v16.Row16(1, 5)[13], Grey8(13, 5, 1));
}

// A BMP region 101 pixels wide is read 100 wide; the last column of the volume stays 0.
TEST_F(SliceBlockReaderTest, EightBitRowsAreReadInFours) {
    const auto files = WriteValueSeries(dir_.file("wide"), FixtureFormat::Bmp8, 101, 3, 2,
                                        [](int x, int, int) { return uint16_t((x + 1) << 8); });
    VolumeBuffer volume;
    Shape(volume, 2, 101, 3, false, 1, 1);
    auto request = Request(files[0], &volume, nullptr);
    ASSERT_EQ(Read(request), 1) << message_;
    EXPECT_EQ(volume.Row8(1, 2)[99], 100);
    EXPECT_EQ(volume.Row8(1, 2)[100], 0);
}

// A voxel 300 pixels wide averages 300 x 300 blocks (the factor is no byte), and its 16-bit
// values are summed without wrapping.
TEST_F(SliceBlockReaderTest, FactorsAboveAByte) {
    const auto files =
        WriteValueSeries(dir_.file("big"), FixtureFormat::Bmp8, 600, 300, 1,
                         [](int x, int, int) { return uint16_t((x < 300 ? 10 : 20) << 8); });
    VolumeBuffer volume;
    Shape(volume, 1, 2, 1, false, 300, 1.0f / 300);
    auto request = Request(files[0], &volume, nullptr);
    ASSERT_EQ(Read(request), 1) << message_;
    EXPECT_EQ(volume.Row8(0, 0)[0], 10);
    EXPECT_EQ(volume.Row8(0, 0)[1], 20);

    // 300 x 300 16-bit values sum past 32 bits.
    const auto deep = WriteValueSeries(dir_.file("deep"), FixtureFormat::Tif16, 600, 300, 1,
                                       [](int, int, int) { return uint16_t(60000); });
    Shape(volume, 1, 2, 1, true, 300, 1.0f / 300);
    auto sixteen = Request(deep[0], nullptr, &volume);
    ASSERT_EQ(Read(sixteen), 1) << message_;
    EXPECT_EQ(volume.Row16(0, 0)[1], 60000);
}

// A colour series is read as grey by the given method, and refused (-4) without one.
TEST_F(SliceBlockReaderTest, ColourFilesNeedAGreyMethod) {
    const auto files =
        WriteValueSeries(dir_.file("rgb"), FixtureFormat::Bmp24, 8, 4, 2,
                         [](int x, int y, int) { return uint16_t((x * 20 + y) << 8); });
    VolumeBuffer volume;
    Shape(volume, 2, 8, 4, false, 1, 1);
    auto request = Request(files[0], &volume, nullptr);
    EXPECT_EQ(Read(request), 0);
    EXPECT_NE(message_.find("\nFailed reading " + files[0] + ".\nPossible reason: "),
              std::string::npos)
        << message_;

    request.rgbToGrey = 1;
    ASSERT_EQ(Read(request), 1) << message_;
    std::vector<uint8_t> grey(32);
    int error = 0;
    ASSERT_TRUE(ReadImageFile(files[1], 1, grey.data(), 8, 4, nullptr, nullptr, nullptr, &error, 8,
                              1, nullptr, 1, 0, 1, ImageReadContext{}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(volume.Row8(1, y)[x], grey[y * 8 + x]);
}

using tq::test::StopAfter;

// Missing files leave zero slices and count; a file that cannot be read fails with its name;
// Stop fails with the interruption text. Slices filled before stay.
// A volume larger than the files, holding what an earlier read left there: the files' region
// is read into it, and everything else of every slice, and the whole slice of a missing file,
// reads 0 afterwards.
TEST_F(SliceBlockReaderTest, WhatTheFilesDoNotCoverIsZeroInAReusedVolume) {
    std::filesystem::remove(bmp_[2]);
    std::filesystem::remove(tif_[2]);
    for (const bool sixteen : {false, true}) {
        VolumeBuffer volume;
        Shape(volume, 8, 21, 15, sixteen, 1, 1);
        std::memset(volume.data, 0xA5, size_t(volume.totalBytes));
        auto request =
            sixteen ? Request(tif_[3], nullptr, &volume) : Request(bmp_[3], &volume, nullptr);
        ASSERT_EQ(Read(request), 1) << message_;
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 21; ++x) {
                    const bool covered = z != 2 && x < 16 && y < 12;
                    const int expected = !covered ? 0 : sixteen ? Grey16(x, y, z) : Grey8(x, y, z);
                    const int got = sixteen ? volume.Row16(z, y)[x] : volume.Row8(z, y)[x];
                    ASSERT_EQ(got, expected) << sixteen << " " << x << "," << y << "," << z;
                }
    }
}

// Each batch's report comes when every slice below it holds its final voxels, a missing
// file's slice its zeros even in a reused volume: a sampler may take them from then on.
TEST_F(SliceBlockReaderTest, FilledReportsFollowFinalSlices) {
    const auto files =
        WriteValueSeries(dir_.file("long"), FixtureFormat::Tif16, 16, 12, 20, Grey16);
    std::filesystem::remove(files[9]);
    VolumeBuffer volume;
    Shape(volume, 20, 16, 12, true, 1, 1);
    std::memset(volume.data, 0xA5, size_t(volume.totalBytes));
    struct Checked : BlockReadProgress {
        const VolumeBuffer* volume = nullptr;
        std::vector<int> ends;
        int wrong = 0;
        bool Stopped() override { return false; }
        void SetPos(int) override {}
        void Filled(int32_t end) override {
            ends.push_back(end);
            for (int z = 0; z < end; ++z)
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 16; ++x)
                        if (volume->Row16(z, y)[x] != (z == 9 ? 0 : Grey16(x, y, z))) ++wrong;
        }
    } checked;
    checked.volume = &volume;
    // Named by a member past the gap: the series' run through it reaches the last file.
    auto request = Request(files[10], nullptr, &volume);
    ASSERT_EQ(Read(request, &checked), 1) << message_;
    EXPECT_EQ(checked.ends, (std::vector<int>{8, 16, 20}));
    EXPECT_EQ(checked.wrong, 0);
}

TEST_F(SliceBlockReaderTest, GapsFailuresAndStop) {
    std::filesystem::remove(bmp_[2]);
    VolumeBuffer volume;
    Shape(volume, 8, 16, 12, false, 1, 1);
    // Named by a member past the gap: the series' run through it reaches the last file.
    auto request = Request(bmp_[3], &volume, nullptr);
    StopAfter never(100);
    ASSERT_EQ(Read(request, &never), 1) << message_;
    EXPECT_EQ(volume.Row8(2, 5)[5], 0);
    EXPECT_EQ(volume.Row8(3, 5)[5], Grey8(5, 5, 3));
    EXPECT_EQ(never.positions, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87}));

    StopAfter stop(4);
    EXPECT_EQ(Read(request, &stop), 0);
    EXPECT_EQ(message_, "\nUser interruption. ");
    EXPECT_EQ(volume.Row8(3, 5)[5], Grey8(5, 5, 3));
    EXPECT_EQ(volume.Row8(4, 5)[5], 0);

    tq::test::WriteFileBytes(bmp_[5], "BM not a bitmap");
    EXPECT_EQ(Read(request), 0);
    EXPECT_EQ(message_.rfind("\nFailed reading " + bmp_[5] + ".\nPossible reason: ", 0), 0u)
        << message_;
    EXPECT_EQ(volume.Row8(4, 5)[5], Grey8(5, 5, 4));
}

}  // namespace
