/*
 * Creates folders of numbered files and checks how a series is found from the path of one member.
 * CountSeriesFiles reports how many members exist, their lowest and highest index, and the evenly
 * spaced run around the given member. GetDatasetPrefix splits a file name into prefix and index
 * and decides how many digits belong to the index, for which it may have to look at the
 * neighbouring files.
 */
#include "formats/numbered_series.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "tests/formats/series_files.h"

namespace {

// The fields start at -1 so that a call which writes nothing can be told from one that reports
// zero.
struct Series {
    int count = 0;
    int32_t blockCount = -1, step = -1, blockFirst = -1, firstFound = -1, lastFound = -1;
};

Series Count(const std::string& path, int8_t length = 4) {
    Series s;
    s.count = CountSeriesFiles(path, &s.blockCount, &s.step, &s.blockFirst, nullptr, &s.firstFound,
                               &s.lastFound, length);
    return s;
}

}  // namespace

// Members 0, 2, 4, 6, 8, 10 and 11, some with upper-case extensions, 8 present twice under two
// letter cases, beside stray files that share part of the name and a folder named like a member.
TEST(NumberedSeries, ASeriesWithAGapStraysAndADuplicateIsCountedByItsNumbers) {
    tq::test::TempDir dir;
    TouchSeries(dir, "scan", {0, 2, 4, 8, 10}, "tif");
    TouchSeries(dir, "scan", {6, 11}, "TIF");
    TouchSeries(dir, "SCAN", {8}, "Tif");
    TouchSeries(dir, "scan", {1}, "tiff");
    TouchSeries(dir, "scan", {3}, "txt");
    TouchSeries(dir, "scanx", {5}, "tif");
    TouchSeries(dir, "scan", {7}, "tif", 5);
    Touch(dir.file("scan12a4.tif"));
    std::filesystem::create_directory(dir.file("scan0009.tif"));

    // Member 4 has its nearest neighbours two away, so the step is 2. The run goes 0, 2, 4, 6, 8,
    // 10 and stops because 12 is absent; 11 still counts in the total and as the last index.
    const Series s = Count(dir.file("scan0004.tif"));
    EXPECT_EQ(s.count, 7);
    EXPECT_EQ(s.step, 2);
    EXPECT_EQ(s.blockFirst, 0);
    EXPECT_EQ(s.blockCount, 6);
    EXPECT_EQ(s.firstFound, 0);
    EXPECT_EQ(s.lastFound, 11);

    // Filled with 7 so that an entry the call leaves alone would fail the checks for 0 and 1.
    std::vector<uint8_t> table(static_cast<size_t>(SeriesTableSize(4)), 7);
    EXPECT_EQ(CountSeriesFiles(dir.file("scan0011.TIF"), nullptr, nullptr, nullptr, table.data(),
                               nullptr, nullptr, 4),
              7);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(table[static_cast<size_t>(i)], (i % 2 == 0 && i <= 10) || i == 11) << i;
    EXPECT_EQ(table.back(), 0);

    // From member 11 the nearest neighbour is 10: a run of step 1 through 10 and 11.
    const Series last = Count(dir.file("scan0011.TIF"));
    EXPECT_EQ(last.step, 1);
    EXPECT_EQ(last.blockFirst, 10);
    EXPECT_EQ(last.blockCount, 2);
}

TEST(NumberedSeries, BlocksStopAtGaps) {
    tq::test::TempDir dir;
    TouchSeries(dir, "rec", {1, 2, 3, 5, 6, 7}, "bmp");
    // The total covers both sides of the missing 4, while the block holds only the side of the
    // given member.
    const Series low = Count(dir.file("rec0002.bmp"));
    EXPECT_EQ(low.count, 6);
    EXPECT_EQ(low.step, 1);
    EXPECT_EQ(low.blockFirst, 1);
    EXPECT_EQ(low.blockCount, 3);
    const Series high = Count(dir.file("rec0007.bmp"));
    EXPECT_EQ(high.blockFirst, 5);
    EXPECT_EQ(high.blockCount, 3);
}

TEST(NumberedSeries, OneMemberAndNoSeries) {
    tq::test::TempDir dir;
    TouchSeries(dir, "one", {42}, "png");
    const Series one = Count(dir.file("one0042.png"));
    // A lone member has no neighbour to measure a distance to: the step is 0 and the block is the
    // member itself.
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.step, 0);
    EXPECT_EQ(one.blockCount, 1);
    EXPECT_EQ(one.blockFirst, 42);
    EXPECT_EQ(one.firstFound, 42);
    EXPECT_EQ(one.lastFound, 42);

    // A name with an index but no files gives 0. A name without an index gives -1, even though
    // that file exists.
    EXPECT_EQ(Count(dir.file("missing0001.png")).count, 0);
    Touch(dir.file("plain.png"));
    const Series plain = Count(dir.file("plain.png"));
    EXPECT_EQ(plain.count, -1);
    EXPECT_EQ(plain.firstFound, -1);  // nothing written
}

TEST(NumberedSeries, FiveDigitSeries) {
    tq::test::TempDir dir;
    // All indices lie above 9999, so they are counted in full when the length is five.
    for (int i = 20000; i <= 20999; ++i) TouchSeries(dir, "big", {i}, "tif", 5);
    const Series s = Count(dir.file("big20500.tif"), 5);
    EXPECT_EQ(s.count, 1000);
    EXPECT_EQ(s.firstFound, 20000);
    EXPECT_EQ(s.lastFound, 20999);
    EXPECT_EQ(s.blockFirst, 20000);
    EXPECT_EQ(s.blockCount, 1000);
}

TEST(NumberedSeries, NineDigitSeriesOnlyCountIndicesBelowTenThousand) {
    tq::test::TempDir dir;
    TouchSeries(dir, "n", {5, 10000, 123456789}, "tif", 9);
    EXPECT_EQ(Count(dir.file("n000000005.tif"), 9).count, 1);
    // Starting from 10000 the count is still 1, and the range found is that of member 5. The
    // block, however, starts at the given member's own index.
    const Series high = Count(dir.file("n000010000.tif"), 9);
    EXPECT_EQ(high.count, 1);
    EXPECT_EQ(high.firstFound, 5);
    EXPECT_EQ(high.lastFound, 5);
    EXPECT_EQ(high.step, 0);
    EXPECT_EQ(high.blockFirst, 10000);
}

// With six digits, as in scan000012, the last four form the index and the other two stay in the
// prefix. With fewer than four there is no index, and the digits remain part of the prefix.
TEST(IndexLength, ShortRunsOfDigitsAreReadWithLengthFourOrNone) {
    struct Case {
        const char* name;
        const char* prefix;
        int length;
    };
    const Case cases[] = {
        {"/d/scan12.tif", "scan12", 0},
        {"/d/scan.tif", "scan", 0},
        {"/d/scan0012.tif", "scan", 4},
        {"/d/scan00012.tif", "scan0", 4},
        {"/d/scan000012.tif", "scan00", 4},
        {"/d/scan0000012.tif", "scan000", 4},
        {"/d/.tif", "", 0},
    };
    for (const auto& c : cases) {
        uint8_t length = 99;
        EXPECT_EQ(GetDatasetPrefix(c.name, 4, &length), c.prefix) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
    }
}

TEST(IndexLength, EightDigitsWithoutLogAreDecidedByTheSeriesAndNavigationFiles) {
    tq::test::TempDir dir;
    TouchSeries(dir, "rec", {0, 1, 2, 3}, "bmp", 8);
    uint8_t length = 0;
    // All four members share the leading 0000, so the numbers alone do not show whether the index
    // has four digits or eight, and four is taken.
    EXPECT_EQ(GetDatasetPrefix(dir.file("rec00000002.bmp"), 4, &length), "rec0000");
    EXPECT_EQ(length, 4);
    // The companion file settles the question for eight digits, although its prefix differs in
    // letter case.
    Touch(dir.file("REC_spr.bmp"));
    EXPECT_EQ(GetDatasetPrefix(dir.file("rec00000002.bmp"), 4, &length), "rec");
    EXPECT_EQ(length, 8);
}

TEST(IndexLength, EightDigitsSpanningTenThousandsAreEightDigitIndices) {
    tq::test::TempDir dir;
    // Read with four digits, these would fall into two series, rec0000 with 9998 and 9999 and
    // rec0001 with 0000 and 0001. Crossing that border shows that the index is eight digits long.
    TouchSeries(dir, "rec", {9998, 9999, 10000, 10001}, "tif", 8);
    uint8_t length = 0;
    EXPECT_EQ(GetDatasetPrefix(dir.file("rec00009999.tif"), 4, &length), "rec");
    EXPECT_EQ(length, 8);
}
