// A series read on its own thread while this one waits for its slices, as a VOI's files are
// cut from a slab still being read.
#include "document/engine/slice_fill_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/band_pool.h"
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

}  // namespace
