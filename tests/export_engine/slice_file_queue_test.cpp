// The queue that writes slice files of several series on threads of its own: the bytes of a
// file written at once, each series' old files removed before its own are written, a failed
// series stopping alone, and everything queued written by the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "export/engine/slice_file_queue.h"
#include "platform/c_locale.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tq::test::ReadFileBytes;
using tq::test::TempDir;
using tq::test::WriteFileBytes;

constexpr int kWidth = 8, kHeight = 6;

// A format with a calibration block and (for 8-bit BMP) a colour palette, both copied into
// every file.
std::shared_ptr<const SliceFileFormat> Format(int format) {
    auto f = std::make_shared<SliceFileFormat>();
    f->format = format;
    f->width = kWidth;
    f->height = kHeight;
    f->pixelSize = 12.5f;
    f->hasBlock = true;
    f->block.low = -1000;
    f->block.high = 3000;
    f->block.density = 80000;
    f->hasPalette = true;
    for (int i = 0; i < 256; ++i)
        f->palette[size_t(i)] = RGBQUAD{uint8_t(255 - i), uint8_t(i), uint8_t(i / 2), 0};
    return f;
}

std::vector<uint8_t> Pixels(int seed, size_t bytes) {
    std::vector<uint8_t> p(bytes);
    for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(i * 7 + size_t(seed) * 31);
    return p;
}

TEST(SliceFileQueue, WritesTheBytesOfAFileWrittenAtOnceInEveryFormat) {
    struct Case {
        int format;
        const char* extension;
        size_t pixelBytes;
    };
    // Without writers (threads refused) the files are written in the pushes themselves.
    for (const unsigned writers : {3u, 0u}) {
        TempDir dir;
        std::vector<std::pair<std::string, std::string>> pairs;
        {
            SliceFileQueue queue(writers, 1 << 20);
            for (const Case c :
                 {Case{0, "bmp", 1}, Case{1, "tif", 2}, Case{2, "jpg", 1}, Case{3, "png", 1}}) {
                const auto format = Format(c.format);
                const int series = queue.BeginSeries();
                for (int k = 0; k < 5; ++k) {
                    const auto pixels = Pixels(k, size_t(kWidth) * kHeight * c.pixelBytes);
                    const std::string queued = dir.file(FormatC("q%d.%s", k, c.extension));
                    const std::string direct = dir.file(FormatC("d%d.%s", k, c.extension));
                    ASSERT_TRUE(queue.Push(series, format, queued, pixels.data(), pixels.size()));
                    ASSERT_TRUE(WriteSliceFile(*format, direct, pixels.data()));
                    pairs.emplace_back(queued, direct);
                }
                EXPECT_TRUE(queue.FinishSeries(series)) << c.extension;
            }
        }
        for (const auto& [queued, direct] : pairs) {
            EXPECT_FALSE(ReadFileBytes(queued).empty()) << queued;
            EXPECT_EQ(ReadFileBytes(queued), ReadFileBytes(direct)) << queued;
        }
    }
}

// The old file of a series' first name is removed by its clearing; were the new file written
// before the clearing ended, the clearing would take it. Files of a series begun earlier are
// queued in front meanwhile.
TEST(SliceFileQueue, AClearingEndsBeforeAnyFileOfItsSeriesIsWritten) {
    TempDir dir;
    fs::create_directory(dir.path() / "a");
    fs::create_directory(dir.path() / "b");
    const std::string old = dir.file("b/s0000.bmp");
    WriteFileBytes(old, "the old series");
    const auto format = Format(0);
    const auto pixels = Pixels(1, size_t(kWidth) * kHeight);
    SliceFileQueue queue(3, 1 << 20);
    const int earlier = queue.BeginSeries();
    for (int k = 0; k < 30; ++k)
        ASSERT_TRUE(queue.Push(earlier, format, dir.file(FormatC("a/s%04d.bmp", k)), pixels.data(),
                               pixels.size()));
    std::atomic<bool> cleared{false};
    const int series = queue.BeginSeries([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fs::remove(old);
        cleared = true;
    });
    ASSERT_TRUE(queue.Push(series, format, old, pixels.data(), pixels.size()));
    queue.AwaitCleared(series);
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(queue.FinishSeries(series));
    EXPECT_TRUE(queue.FinishSeries(earlier));
    ASSERT_TRUE(WriteSliceFile(*format, dir.file("direct.bmp"), pixels.data()));
    EXPECT_EQ(ReadFileBytes(old), ReadFileBytes(dir.file("direct.bmp")));
}

TEST(SliceFileQueue, AFailedSeriesStopsAloneAndEverythingQueuedIsWrittenByTheEnd) {
    TempDir dir;
    const auto format = Format(0);
    const auto pixels = Pixels(2, size_t(kWidth) * kHeight);
    // A name held by a folder with something in it cannot be written, even by root.
    fs::create_directories(dir.path() / "bad0000.bmp" / "kept");
    {
        // Room for one slice: every push after the first waits for a writer.
        SliceFileQueue queue(2, pixels.size());
        const int bad = queue.BeginSeries();
        const int good = queue.BeginSeries();
        EXPECT_TRUE(queue.Push(bad, format, dir.file("bad0000.bmp"), pixels.data(), pixels.size()));
        for (int k = 0; k < 10; ++k)
            ASSERT_TRUE(queue.Push(good, format, dir.file(FormatC("good%04d.bmp", k)),
                                   pixels.data(), pixels.size()));
        EXPECT_FALSE(queue.FinishSeries(bad));
        EXPECT_FALSE(
            queue.Push(bad, format, dir.file("bad0001.bmp"), pixels.data(), pixels.size()));
        ASSERT_TRUE(
            queue.Push(good, format, dir.file("good0010.bmp"), pixels.data(), pixels.size()));
        EXPECT_FALSE(queue.FinishSeries(99));
    }
    EXPECT_FALSE(fs::exists(dir.file("bad0001.bmp")));
    EXPECT_TRUE(fs::exists(dir.path() / "bad0000.bmp" / "kept"));
    ASSERT_TRUE(WriteSliceFile(*format, dir.file("direct.bmp"), pixels.data()));
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(ReadFileBytes(dir.file(FormatC("good%04d.bmp", k))),
                  ReadFileBytes(dir.file("direct.bmp")))
            << k;
}

}  // namespace
