#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/MemManager.h"
#include "core/MemPageView.h"
#include "tests/support/temp_dir.h"

namespace {

size_t FilesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
    return n;
}

}  // namespace

TEST(MemManager, PageGeometryFollowsTheGranularity) {
    struct Case {
        int width, height;
        uint32_t alignment, bytesPerPixel, stride, pageSize;
    } cases[] = {
        {1000, 1000, 4, 2, 2000, 2031616},  // 2,000,000 bytes -> 31 blocks
        {1001, 10, 4, 1, 1004, 65536},
        {5, 3, 1, 4, 20, 65536},
    };
    for (const Case& c : cases) {
        MemManager store;
        ASSERT_TRUE(
            store.Create(4, SIZE{c.width, c.height}, c.alignment, c.bytesPerPixel, nullptr));
        EXPECT_EQ(store.stride, c.stride) << c.width;
        EXPECT_EQ(store.pageSize, c.pageSize) << c.width;
        EXPECT_EQ(store.granularity, 65536u);
    }
}

TEST(MemManager, RefusesEmptyStoresAndOutOfRangePages) {
    MemManager store;
    EXPECT_EQ(store.CreateBacking(0, 100, nullptr), 0);
    EXPECT_EQ(store.CreateBacking(3, 0, nullptr), 0);
    EXPECT_EQ(store.hMapping, -1);

    ASSERT_TRUE(store.Create(5, SIZE{16, 16}, 1, 1, nullptr));
    char text[512];
    unsigned char page[65536];
    EXPECT_EQ(store.TransferPage(5, 0, 0, page, 0, text), 0);
    EXPECT_STREQ(text,
                 "Failed mapping view at 5 (of 5). Invalid file handle or invalid page range?");
    EXPECT_EQ(store.TransferPage(-1, 0, 0, page, 0, nullptr), 0);

    MemPageView view;
    EXPECT_EQ(view.AttachPage(&store, -1, 1, 0, 0, text), 0);
    EXPECT_STREQ(text, "Invalid range. Page -1 required out of 5.");
    EXPECT_EQ(view.AttachPage(&store, 5, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(view.AttachPage(nullptr, 0, 1, 0, 0, text), 0);
    EXPECT_STREQ(text, "Null pointer to MemManager.");
}

// One row read alone is that row of the page written whole; rows and lengths outside the page
// are refused.
// Rows asked for ahead (as from a store that outgrows the memory; ranges outside the store are
// let be) read the same.
TEST(MemManager, ReadRowBytesReadsOneRowOfAPage) {
    MemManager store;
    // 5-byte rows padded to 8; page 2 in the second of two files.
    ASSERT_TRUE(store.Create(3, SIZE{5, 4}, 4, 1, nullptr, 2));
    store.SetWriteBackAtOnce(true);
    std::vector<uint8_t> page(store.pageSize);
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i * 7 + 1);
    ASSERT_TRUE(store.TransferPage(2, 0, 0, page.data(), 1, nullptr));
    store.AdviseRowBytes(0, 3, 3, 5);
    store.AdviseRowBytes(2, 2, 3, 5);
    store.AdviseRowBytes(0, 3, 4, 5);
    store.AdviseRowBytes(-1, 2, 3, 9);
    uint8_t row[8] = {};
    ASSERT_TRUE(store.ReadRowBytes(2, 3, 5, row, nullptr));
    EXPECT_TRUE(std::equal(row, row + 5, page.begin() + 3 * 8));
    char text[512];
    EXPECT_EQ(store.ReadRowBytes(2, 4, 5, row, text), 0);
    EXPECT_STREQ(text, "Failed reading row 4 of page 2.");
    EXPECT_EQ(store.ReadRowBytes(2, -1, 5, row, nullptr), 0);
    EXPECT_EQ(store.ReadRowBytes(2, 0, 9, row, nullptr), 0);  // beyond the row's stride
    EXPECT_EQ(store.ReadRowBytes(3, 0, 5, row, nullptr), 0);
}

TEST(MemManager, MapPageRefusesWithItsTexts) {
    MemManager empty;
    char text[512];
    EXPECT_EQ(empty.MapPage(0, 1, 0, 0, text), nullptr);
    EXPECT_STREQ(text,
                 "Failed mapping view at 0 (of 0). Invalid file handle or invalid page range?");

    MemManager store;
    ASSERT_TRUE(store.Create(5, SIZE{256, 512}, 1, 1, nullptr));  // two blocks a page
    const struct {
        int32_t page;
        uint32_t firstBlock, blockCount;
        const char* text;  // null: mapped
    } cases[] = {
        {5, 0, 0, "Failed mapping view at 5 (of 5). Invalid file handle or invalid page range?"},
        {-1, 0, 0, "Failed mapping view at -1 (of 5). Invalid file handle or invalid page range?"},
        {1, 2, 1, "Failed mapping view at 1, code 22."},
        {1, 1, 2, "Failed mapping view at 1, code 22."},
        {1, 1, 0, "Failed mapping view at 1, code 22."},
        {1, 0, 0, nullptr},
        {4, 1, 1, nullptr},
        {0, 0, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page * 100 + c.firstBlock * 10 + c.blockCount);
        void* view = store.MapPage(c.page, 1, c.firstBlock, c.blockCount, text);
        if (c.text) {
            EXPECT_EQ(view, nullptr);
            EXPECT_STREQ(text, c.text);
        } else {
            ASSERT_NE(view, nullptr);
            EXPECT_STREQ(text, "");
            EXPECT_EQ(store.UnmapView(view, 1, text), 1);
        }
    }
    EXPECT_EQ(store.MapPage(5, 1, 0, 0, nullptr), nullptr);
    int local = 0;
    EXPECT_EQ(store.UnmapView(&local, 1, nullptr), 0);
}

TEST(MemManager, MappedPagesAreTheViewsSharedBytes) {
    MemManager store;
    ASSERT_TRUE(store.Create(3, SIZE{256, 512}, 1, 1, nullptr));
    auto* block = static_cast<unsigned char*>(store.MapPage(2, 0, 1, 1, nullptr));
    ASSERT_NE(block, nullptr);
    std::fill_n(block, 65536, uint8_t{7});
    {
        MemPageView reader;  // sees the writer's bytes while both are attached
        ASSERT_EQ(reader.AttachPage(&store, 2, 1, 0, 0, nullptr), 1);
        EXPECT_EQ(reader.plane8.rows[256][0], 7);
        EXPECT_EQ(reader.plane8.rows[255][0], 0);
    }
    EXPECT_EQ(store.UnmapView(block, 0, nullptr), 1);
    // Written back: a fresh reader of the whole page finds the block.
    const auto* page = static_cast<const unsigned char*>(store.MapPage(2, 1, 0, 0, nullptr));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page[65536], 7);
    EXPECT_EQ(page[131071], 7);
    EXPECT_EQ(page[65535], 0);
    EXPECT_EQ(store.UnmapView(const_cast<unsigned char*>(page), 1, nullptr), 1);
}

TEST(MemPageView, AttachesThePlaneOfThePixelSize) {
    for (uint32_t bpp : {1u, 2u, 3u, 4u}) {
        MemManager store;
        ASSERT_TRUE(store.Create(2, SIZE{7, 5}, 4, bpp, nullptr));
        MemPageView view;
        char text[512];
        const int attached = view.AttachPage(&store, 1, 0, 0, 0, text);
        EXPECT_EQ(attached != 0, bpp != 3) << bpp;
        EXPECT_EQ(view.plane8.rows != nullptr, bpp == 1);
        EXPECT_EQ(view.plane16.rows != nullptr, bpp == 2);
        EXPECT_EQ(view.planeFloat.rows != nullptr, bpp == 4);
        if (bpp == 3) {
            EXPECT_STREQ(text, "Failed attaching memory: 3 bytes, aligned width: 4, size 7 x 5.");
        }
    }
}

// Also with every write sent to the disk at once, as a store that outgrows the memory has it
// (a store of 64 MiB does not, a store beyond all memory would), and with the pages dealt over
// files as a large store has them (64 MiB keeps to one file by itself).
TEST(MemPageView, WritesThroughPagesAndReadsThemBackAfterRemapping) {
    EXPECT_TRUE(OutgrowsMemory(UINT64_MAX));
    const struct {
        int files;
        bool atOnce;
    } cases[] = {{0, false}, {0, true}, {3, false}, {3, true}};
    for (const auto [files, atOnce] : cases) {
        SCOPED_TRACE(atOnce ? "written back at once" : "written back by the system");
        SCOPED_TRACE(files);
        // More pages than one mapping could comfortably hold at once: 64 pages of 1 MiB.
        MemManager store;
        ASSERT_TRUE(store.Create(64, SIZE{512, 1024}, 4, 2, nullptr, files));
        EXPECT_EQ(store.PageFileCount(), files == 0 ? 1 : files);
        EXPECT_FALSE(store.WritesBackAtOnce());
        store.SetWriteBackAtOnce(atOnce);
        {
            MemPageView view;
            for (int page = 0; page < 64; ++page) {
                ASSERT_TRUE(view.AttachPage(&store, page, 0, 0, 0, nullptr));
                for (int y = 0; y < 1024; y += 97)
                    for (int x = 0; x < 512; x += 31)
                        view.plane16.rows[y][x] = static_cast<unsigned short>(page * 1000 + y + x);
            }
        }
        std::vector<uint8_t> whole(store.pageSize, 0x7E);
        ASSERT_TRUE(store.TransferPage(40, 0, 0, whole.data(), 1, nullptr));
        MemPageView reader;
        for (int page = 63; page >= 0; --page) {
            ASSERT_TRUE(reader.AttachPage(&store, page, 1, 0, 0, nullptr));
            if (page == 40) {
                EXPECT_EQ(reader.plane16.rows[97][31], 0x7E7E);
                continue;
            }
            EXPECT_EQ(reader.plane16.rows[97][31], page * 1000 + 128);
            EXPECT_EQ(reader.plane16.rows[1][1], 0);  // fresh pages are zero
        }
    }
}

TEST(MemPageView, MapsOnlyTheBlocksOfABandOfRows) {
    MemManager store;
    ASSERT_TRUE(store.Create(2, SIZE{8192, 40}, 1, 1, nullptr));  // stride 8192
    ASSERT_EQ(store.stride, 8192u);
    {
        MemPageView whole;
        ASSERT_TRUE(whole.AttachPage(&store, 1, 0, 0, 0, nullptr));
        whole.plane8.rows[10][0] = 10;
        whole.plane8.rows[14][5] = 14;
        whole.plane8.rows[19][7] = 19;
    }
    MemPageView band;
    ASSERT_TRUE(band.AttachPage(&store, 1, 1, 10, 5, nullptr));
    EXPECT_EQ(band.viewBytes, 65536u);
    // The plane starts at the band's first row.
    EXPECT_EQ(band.plane8.rows[0], static_cast<unsigned char*>(band.viewBase) + 16384);
    EXPECT_EQ(band.plane8.rows[0][0], 10);
    EXPECT_EQ(band.plane8.rows[4][5], 14);
    ASSERT_TRUE(band.AttachPage(&store, 1, 1, 10, 10, nullptr));
    EXPECT_EQ(band.viewBytes, 2u * 65536u);
    EXPECT_EQ(band.plane8.rows[9][7], 19);
    // A band that runs past the page is refused.
    EXPECT_EQ(band.AttachPage(&store, 1, 1, 30, 20, nullptr), 0);
}

TEST(MemManager, LeavesNoFileBehindInTheChosenOrTheDefaultFolder) {
    tq::test::TempDir dir;
    {
        MemManager store;
        ASSERT_TRUE(store.Create(3, SIZE{100, 100}, 1, 1, dir.path().c_str(), 3));
        MemPageView view;
        ASSERT_TRUE(view.AttachPage(&store, 2, 0, 0, 0, nullptr));
        view.plane8.rows[99][99] = 7;
        EXPECT_EQ(FilesIn(dir.path()), 0u);  // unlinked at once: nothing survives a crash
    }
    MemManager elsewhere;
    ASSERT_TRUE(elsewhere.Create(3, SIZE{100, 100}, 1, 1, "/no/such/folder"));
    MemPageView view;
    ASSERT_TRUE(view.AttachPage(&elsewhere, 0, 0, 0, 0, nullptr));
    view.plane8.rows[0][0] = 1;
    view.Detach();
    EXPECT_EQ(elsewhere.Close(), 1);
    EXPECT_EQ(elsewhere.pageCount, 0);
    EXPECT_EQ(elsewhere.hMapping, -1);
}

TEST(MemPageView, DetachAfterTheStoreClosedStillUnmaps) {
    MemManager store;
    ASSERT_TRUE(store.Create(1, SIZE{64, 64}, 1, 1, nullptr));
    MemPageView view;
    ASSERT_TRUE(view.AttachPage(&store, 0, 0, 0, 0, nullptr));
    view.plane8.rows[0][0] = 5;
    store.Close();
    // The store is made again before the stale writer lets go: its bytes belong to the old file
    // and must not reach the new one.
    ASSERT_TRUE(store.Create(1, SIZE{64, 64}, 1, 1, nullptr));
    view.Detach();
    EXPECT_EQ(view.viewBase, nullptr);
    EXPECT_EQ(view.plane8.rows, nullptr);
    ASSERT_TRUE(view.AttachPage(&store, 0, 1, 0, 0, nullptr));
    EXPECT_EQ(view.plane8.rows[0][0], 0);
}

namespace {

// Row `row` of page `page` as the file holds it.
std::vector<unsigned char> RowInFile(MemManager& store, int page, int row) {
    std::vector<unsigned char> bytes(store.pageSize);
    EXPECT_TRUE(store.TransferPage(page, 0, 0, bytes.data(), 0, nullptr));
    return {bytes.begin() + row * store.stride, bytes.begin() + (row + 1) * store.stride};
}

}  // namespace

TEST(MemPageView, ViewsOfOnePageShareTheirBytes) {
    MemManager store;
    ASSERT_TRUE(store.Create(2, SIZE{64, 64}, 1, 1, nullptr));
    MemPageView writer, reader, band;
    ASSERT_TRUE(writer.AttachPage(&store, 1, 0, 0, 0, nullptr));
    writer.plane8.rows[3][5] = 42;
    // Attached during the write, a reader (of the page or of a band of it) sees it at once.
    ASSERT_TRUE(reader.AttachPage(&store, 1, 1, 0, 0, nullptr));
    EXPECT_EQ(reader.plane8.rows[3][5], 42);
    ASSERT_TRUE(band.AttachPage(&store, 1, 1, 3, 1, nullptr));
    EXPECT_EQ(band.plane8.rows[0][5], 42);
    writer.plane8.rows[3][6] = 43;
    EXPECT_EQ(reader.plane8.rows[3][6], 43);
    // Another page is another buffer.
    MemPageView other;
    ASSERT_TRUE(other.AttachPage(&store, 0, 1, 0, 0, nullptr));
    EXPECT_EQ(other.plane8.rows[3][5], 0);
}

TEST(MemPageView, WritersOfOnePageOrOneBlockKeepEachOthersRows) {
    MemManager store;
    ASSERT_TRUE(store.Create(1, SIZE{100, 40}, 4, 1, nullptr));  // stride 100: one block holds all
    for (const bool firstDetachesFirst : {true, false}) {
        MemPageView clear;
        ASSERT_TRUE(clear.AttachPage(&store, 0, 0, 0, 0, nullptr));
        std::fill(clear.plane8.rows[0], clear.plane8.rows[0] + 40 * 100, 0);
        ASSERT_EQ(clear.Detach(), 1);

        auto whole = std::make_unique<MemPageView>();
        auto lower = std::make_unique<MemPageView>();
        auto upper = std::make_unique<MemPageView>();
        ASSERT_TRUE(whole->AttachPage(&store, 0, 0, 0, 0, nullptr));
        ASSERT_TRUE(lower->AttachPage(&store, 0, 0, 10, 5, nullptr));
        ASSERT_TRUE(upper->AttachPage(&store, 0, 0, 15, 5, nullptr));
        whole->plane8.rows[30][1] = 1;
        lower->plane8.rows[0][2] = 2;  // row 10
        upper->plane8.rows[4][3] = 3;  // row 19
        if (firstDetachesFirst) {
            whole.reset();
            lower.reset();
            upper.reset();
        } else {
            upper.reset();
            lower.reset();
            whole.reset();
        }
        EXPECT_EQ(RowInFile(store, 0, 30)[1], 1) << firstDetachesFirst;
        EXPECT_EQ(RowInFile(store, 0, 10)[2], 2) << firstDetachesFirst;
        EXPECT_EQ(RowInFile(store, 0, 19)[3], 3) << firstDetachesFirst;
    }
}

TEST(MemPageView, ABandWritesBackOnlyItsRowsAndAReadOnlyViewNothing) {
    MemManager store;
    ASSERT_TRUE(store.Create(1, SIZE{8192, 40}, 1, 1, nullptr));  // rows 8 ... 15 in block 1
    std::vector<unsigned char> fresh(store.stride, 7);
    MemPageView band, reader;
    ASSERT_TRUE(band.AttachPage(&store, 0, 0, 10, 5, nullptr));
    ASSERT_TRUE(reader.AttachPage(&store, 0, 1, 0, 0, nullptr));
    band.plane8.rows[0][0] = 10;
    reader.plane8.rows[30][0] = 30;  // never reaches the file
    // Rows beside the band's, in its block, change in the file meanwhile.
    char text[512];
    std::vector<unsigned char> page(store.pageSize);
    ASSERT_TRUE(store.TransferPage(0, 0, 0, page.data(), 0, text));
    std::fill(page.begin() + 9 * 8192, page.begin() + 10 * 8192, 9);
    std::fill(page.begin() + 15 * 8192, page.begin() + 16 * 8192, 15);
    ASSERT_TRUE(store.TransferPage(0, 0, 0, page.data(), 1, text));
    EXPECT_EQ(band.Detach(text), 1);
    EXPECT_EQ(RowInFile(store, 0, 10)[0], 10);
    EXPECT_EQ(RowInFile(store, 0, 9)[0], 9);
    EXPECT_EQ(RowInFile(store, 0, 15)[0], 15);
    EXPECT_EQ(reader.Detach(text), 1);
    EXPECT_EQ(RowInFile(store, 0, 30)[0], 0);
    // Alone, too, a read-only view leaves the file as it is.
    ASSERT_TRUE(reader.AttachPage(&store, 0, 1, 0, 0, nullptr));
    reader.plane8.rows[9][0] = 99;
    reader.Detach();
    EXPECT_EQ(RowInFile(store, 0, 9)[0], 9);
}

TEST(MemPageView, ThreadsWritingBandsOfTheSamePagesLoseNoRow) {
    // Eight workers, each owning two rows of every page, step through the pages many times
    // while a reader attaches whole pages: every row ends with its owner's last value.
    MemManager store;
    ASSERT_TRUE(store.Create(4, SIZE{256, 16}, 1, 1, nullptr));  // all 16 rows in one block
    constexpr int kWorkers = 8, kRounds = 200;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w)
        threads.emplace_back([&store, w] {
            MemPageView view;
            for (int round = 0; round < kRounds; ++round)
                for (int page = 0; page < 4; ++page) {
                    ASSERT_TRUE(view.AttachPage(&store, page, 0, uint32_t(2 * w), 2, nullptr));
                    std::fill(view.plane8.rows[0], view.plane8.rows[0] + 2 * 256,
                              static_cast<unsigned char>(round + w));
                }
            ASSERT_EQ(view.Detach(), 1);
        });
    threads.emplace_back([&store] {
        MemPageView view;
        for (int round = 0; round < kRounds; ++round)
            ASSERT_TRUE(view.AttachPage(&store, round % 4, 1, 0, 0, nullptr));
    });
    for (auto& t : threads) t.join();
    for (int page = 0; page < 4; ++page)
        for (int row = 0; row < 16; ++row) {
            const std::vector<unsigned char> bytes = RowInFile(store, page, row);
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), kRounds - 1 + row / 2), 256)
                << page << " " << row;
        }
}
