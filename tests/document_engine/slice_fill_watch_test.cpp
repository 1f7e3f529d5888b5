// A series read on its own thread while this one waits for its slices, as a VOI's files are
// cut from a slab still being read.
#include "document/engine/slice_fill_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <utility>

#include "core/band_pool.h"
#include "platform/virtual_memory.h"
#include "tests/support/temp_dir.h"
#include "tests/support/value_series.h"

namespace {

uint16_t Grey16(int x, int y, int s) { return static_cast<uint16_t>(x * 300 + y * 17 + s * 1000); }

class SliceFillWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        files_ =
            tq::test::WriteValueSeries(dir_.file("s"), FixtureFormat::Tif16, 16, 12, 24, Grey16);
        AllocateVolume16(&volume_, 24, 16, 12, 1, 0, 0, 0, 0, 0, 0, 1);
        volume_.scaleX = 0.01f;
        volume_.scaleZ = 1;
        request_.fileName = files_[0];
        request_.maxSlices = 24;
        request_.volume16 = &volume_;
        request_.pool = &pool_;
    }

    // Reads on a thread and threads of its own, as the VOI saver does.
    void Start() {
        reader_ = std::thread([this] {
            result_ = ReadSliceBlock(request_, ImageReadContext{}, &watch_, message_);
            watch_.Finish(result_ != 0);
        });
    }

    tq::test::TempDir dir_;
    std::vector<std::string> files_;
    VolumeBuffer volume_;
    SliceBlockRequest request_;
    BandPool pool_{2};
    SliceFillWatch watch_;
    std::thread reader_;
    int result_ = -1;
    std::string message_;
};

// Whatever the reader has reached, the slices awaited hold their voxels when the wait ends.
TEST_F(SliceFillWatchTest, AwaitedSlicesHoldTheirVoxels) {
    Start();
    for (const int end : {1, 5, 9, 17, 24}) {
        ASSERT_TRUE(watch_.Await(end));
        for (int z = 0; z < end; ++z) ASSERT_EQ(volume_.Row16(z, 11)[15], Grey16(15, 11, z)) << z;
    }
    reader_.join();
    EXPECT_EQ(result_, 1);
    EXPECT_FALSE(watch_.Abandoned());
}

// A reading that fails keeps what it filled before: slices below the failure are awaited as
// read, those beyond it never come, and the failure is the reader's own.
TEST_F(SliceFillWatchTest, SlicesPastAFailedReadNeverCome) {
    std::filesystem::resize_file(files_[12], 100);
    Start();
    EXPECT_FALSE(watch_.Await(24));
    EXPECT_TRUE(watch_.Await(8));
    reader_.join();
    EXPECT_EQ(result_, 0);
    EXPECT_FALSE(watch_.Abandoned());
    EXPECT_NE(message_.find(files_[12]), std::string::npos) << message_;
}

// Abandoned before it ends, the reader stops at its next batch; abandoned after, nothing changes.
TEST_F(SliceFillWatchTest, AbandonStopsTheReaderAndIsToldApart) {
    watch_.Abandon();
    Start();
    reader_.join();
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(message_, "\nUser interruption. ");
    EXPECT_TRUE(watch_.Abandoned());
    EXPECT_FALSE(watch_.Await(1));

    SliceFillWatch late;
    late.Finish(true);
    late.Abandon();
    EXPECT_FALSE(late.Abandoned());
    EXPECT_TRUE(late.Await(24));
}

// A sampler that goes up the slices and releases those behind it gets every slice it waits for
// whole, while the reader keeps within a few batches of it: at the end the memory of only a
// window of slices is in use, not of all.
TEST(SliceFillWatch, ReleasedSlicesLendTheirMemoryToTheSlicesReadNext) {
    constexpr int kWidth = 512, kHeight = 256, kCount = 96;  // 256 KiB a slice, 12 huge pages
    tq::test::TempDir dir;
    const auto files = tq::test::WriteValueSeries(dir.file("s"), FixtureFormat::Tif16, kWidth,
                                                  kHeight, kCount, Grey16);
    VolumeBuffer volume;
    ASSERT_EQ(AllocateVolume16(&volume, kCount, kWidth, kHeight, 1, 0, 0, 0, 0, 0, 0, 1), 1);
    volume.scaleX = 0.01f;
    SliceBlockRequest request;
    request.fileName = files[0];
    request.maxSlices = kCount;
    request.volume16 = &volume;
    BandPool pool{2};
    request.pool = &pool;
    SliceFillWatch watch;
    const size_t sliceBytes = size_t(volume.stride) * kHeight;
    auto* data = static_cast<uint8_t*>(volume.data);
    watch.RecyclePages(SlabPageRecycler(data, size_t(volume.totalBytes), sliceBytes, kCount));
    int result = -1;
    std::string message;
    std::thread reader([&] {
        result = ReadSliceBlock(request, ImageReadContext{}, &watch, message);
        watch.Finish(result != 0);
    });
    for (int below = 0; below < kCount; below += 4) {
        watch.Release(below);
        const int end = std::min(below + 16, kCount);
        ASSERT_TRUE(watch.Await(end));
        for (int z = below; z < end; ++z)
            for (const auto& [x, y] :
                 {std::pair{0, 0}, {kWidth - 1, kHeight / 2}, {7, kHeight - 1}})
                ASSERT_EQ(volume.Row16(z, y)[x], Grey16(x, y, z)) << z << " " << x << " " << y;
    }
    watch.SamplingEnded();
    reader.join();
    EXPECT_EQ(result, 1) << message;
    int resident = 0;
    for (size_t at = 0; at + kHugePageBytes <= size_t(kCount) * sliceBytes; at += kHugePageBytes)
        resident += PagesResident(data + at, kHugePageBytes) ? 1 : 0;
    EXPECT_LE(resident, 8);
}

}  // namespace
