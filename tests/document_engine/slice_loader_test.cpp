// The loader's worker body alone: a destination that cannot take the slices ends it with code 1
// and the text of its kind before any file is touched; the display window's table.
#include <gtest/gtest.h>

#include <vector>

#include "document/engine/slice_conversion.h"
#include "document/engine/slice_loader.h"
#include "document/engine/worker_status.h"

namespace {

// The volume pointer decides which text is expected: a job with neither a volume nor a store
// reports the memory-mapped file, just as one with an empty store does.
TEST(LoadSliceRange, AnUnpreparedDestinationEndsWithCodeOneAndItsText) {
    VolumeBuffer noSlices;
    // None of these sizes reaches the source width of 8 set below, so this volume is allocated but
    // cannot hold a row.
    VolumeBuffer tooNarrow(2, 3, 4, 1);
    MemManager noPages;
    struct Case {
        VolumeBuffer* volume;
        MemManager* store;
        const char* text;
    } cases[] = {
        {&noSlices, nullptr, "3D memory was not properly initialized.\n "},
        {&tooNarrow, nullptr, "3D memory was not properly initialized.\n "},
        {nullptr, &noPages, "Memory-mapped file was not properly initialized.\n "},
        {nullptr, nullptr, "Memory-mapped file was not properly initialized.\n "},
    };
    for (const Case& c : cases) {
        SliceLoadJob job;
        // No such file exists, so a loader that opened it before checking the destination would
        // fail with some other text.
        job.source.path = "/nonexistent/scan0000.bmp";
        job.source.width = 8;
        job.source.height = 4;
        job.source.seqImages = 2;
        job.last = 1;
        job.destination.volume = c.volume;
        job.destination.store = c.store;
        std::atomic<int32_t> stop{0}, status{0};
        std::string message;
        EXPECT_EQ(LoadSliceRange(job, SliceLoadReport{&stop, &status, &message}), 0);
        EXPECT_EQ(WorkerStatus::State(status.load()), 101);
        // The failure must not count any slice as done.
        EXPECT_EQ(WorkerStatus::Done(status.load()), 0u);
        EXPECT_EQ(message, c.text);
    }
}

}  // namespace

namespace {

TEST(WindowTable, MapsThroughTheDisplayWindowOrKeepsTheHighByte) {
    std::vector<uint8_t> table(65536);
    // Scaled values are cut, not rounded: 1500 in 1000..2000 gives 500 * 255 / 1000 = 127.5,
    // stored as 127. A window whose high is not above its low, such as 5..5, falls back to the
    // high byte.
    struct Case {
        float low, high;
        uint32_t value;
        uint8_t expected;
    } cases[] = {
        {1000, 2000, 1500, 127}, {1000, 2000, 1000, 0}, {1000, 2000, 999, 0},
        {1000, 2000, 2000, 255}, {1000, 2000, 1001, 0}, {0, 65535, 0x1234, 0x12},
        {5, 5, 0xABCD, 0xAB},    {7, 3, 0xFF00, 0xFF},
    };
    for (const Case& c : cases) {
        MakeWindowTable(c.low, c.high, table.data());
        EXPECT_EQ(table[c.value], c.expected) << c.low << ".." << c.high << " " << c.value;
        // The full range counts as high byte too, which differs from scaling: 256 * 255 / 65535
        // would be cut to 0, while its high byte is 1.
        EXPECT_EQ(WindowIsHighByte(c.low, c.high),
                  !(c.high > c.low) || (c.low == 0 && c.high == 65535));
    }
}

}  // namespace
