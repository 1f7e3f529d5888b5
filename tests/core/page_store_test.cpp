#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
        ASSERT_TRUE(store.Create(4, SIZE{c.width, c.height}, c.alignment, c.bytesPerPixel, nullptr));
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
    EXPECT_EQ(store.MapPage(5, 1, 0, 0, text), nullptr);
    EXPECT_STREQ(text, "Failed mapping view at 5 (of 5). Invalid file handle or invalid page range?");
    EXPECT_EQ(store.MapPage(-1, 1, 0, 0, nullptr), nullptr);

    MemPageView view;
    EXPECT_EQ(view.AttachPage(&store, -1, 1, 0, 0, text), 0);
    EXPECT_STREQ(text, "Invalid range. Page -1 required out of 5.");
    EXPECT_EQ(view.AttachPage(&store, 5, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(view.AttachPage(nullptr, 0, 1, 0, 0, text), 0);
    EXPECT_STREQ(text, "Null pointer to MemManager.");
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

TEST(MemPageView, WritesThroughPagesAndReadsThemBackAfterRemapping) {
    // More pages than one mapping could comfortably hold at once: 64 pages of 1 MiB.
    MemManager store;
    ASSERT_TRUE(store.Create(64, SIZE{512, 1024}, 4, 2, nullptr));
    {
        MemPageView view;
        for (int page = 0; page < 64; ++page) {
            ASSERT_TRUE(view.AttachPage(&store, page, 0, 0, 0, nullptr));
            for (int y = 0; y < 1024; y += 97)
                for (int x = 0; x < 512; x += 31)
                    view.plane16.rows[y][x] = static_cast<unsigned short>(page * 1000 + y + x);
        }
    }
    MemPageView reader;
    for (int page = 63; page >= 0; --page) {
        ASSERT_TRUE(reader.AttachPage(&store, page, 1, 0, 0, nullptr));
        EXPECT_EQ(reader.plane16.rows[97][31], page * 1000 + 128);
        EXPECT_EQ(reader.plane16.rows[1][1], 0);  // fresh pages are zero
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
        ASSERT_TRUE(store.Create(3, SIZE{100, 100}, 1, 1, dir.path().c_str()));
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
    store.Close();
    view.Detach();
    EXPECT_EQ(view.viewBase, nullptr);
    EXPECT_EQ(view.plane8.rows, nullptr);
}
