/*
 * Checks how a numbered image series is judged and described from the file names in its folder and
 * the scan log beside it. The tests create the series and logs in a temporary folder, then ask for
 * a verdict, for the prefix and index length of one file, or for a text listing of the series and
 * configuration files. A verdict depends on comparing the name parts with those the log declares,
 * so most cases vary just one of the two.
 */
#include "formats/dataset_files.h"

#include <gtest/gtest.h>

#include "formats/numbered_series.h"
#include "tests/formats/series_files.h"

namespace {

// Writes a log with one section that declares a prefix and an index length. The stream is a
// temporary, so the file is closed and complete when the statement ends, before a test reads it.
void WriteLog(const std::string& path, const char* section, const char* prefix, int length) {
    std::ofstream(path) << "[" << section << "]\r\nFilename Prefix=" << prefix
                        << "\r\nFilename Index Length=" << length << "\r\n";
}

}  // namespace

TEST(CollectDatasetFiles, OneMemberIsNoSeriesWhateverTheLog) {
    // The log agrees with the file in both prefix and length, so the verdict can only come from
    // the count of one member. The old text in `declared` must be cleared even then.
    tq::test::TempDir dir;
    TouchSeries(dir, "scan", {1}, "tif");
    WriteLog(dir.file("scan.log"), "File name convention", "scan", 4);
    std::string declared = "old";
    EXPECT_EQ(CollectDatasetFiles(dir.file("scan0001.tif"), &declared, 4), kVerdictNoSeries);
    EXPECT_EQ(declared, "");
    EXPECT_EQ(CollectDatasetFiles(dir.file("0001.tif"), nullptr, 4), kVerdictNoSeries);
}

TEST(CollectDatasetFiles, VerdictsFromTheLogAndItsStandIns) {
    // One row is one folder with the members 1 and 2 of "scan" and four-digit indices. `log` and
    // `extra` name files to create beside them, and null creates none.
    struct Case {
        const char* what;
        const char* log;
        const char* section;
        const char* prefix;
        int length;
        const char* extra;
        int8_t verdict;
        const char* declared;
    };
    // One agreement is enough: length 4 confirms despite the prefix "other", and the prefix "SCAN"
    // confirms despite length 8, letter case aside. When both differ, the declared prefix is
    // handed back. With the keys under "System" the log counts as unreadable, although the values
    // would agree.
    const Case cases[] = {
        {"no log", nullptr, nullptr, nullptr, 0, nullptr, kVerdictNoLog, ""},
        {"enciphered log", nullptr, nullptr, nullptr, 0, "Scan.ENC", kVerdictConfirmed, ""},
        {"length agrees", "scan.log", "File name convention", "other", 4, nullptr,
         kVerdictConfirmed, ""},
        {"prefix agrees", "SCAN.LOG", "File name convention", "SCAN", 8, nullptr, kVerdictConfirmed,
         ""},
        {"old acquisition keys", "scan.log", "Acquisition", "scan", 8, nullptr, kVerdictConfirmed,
         ""},
        {"disagrees", "scan.log", "File name convention", "other", 8, nullptr, kVerdictLogDisagrees,
         "other"},
        {"no convention", "scan.log", "System", "scan", 4, nullptr, kVerdictLogUnreadable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tq::test::TempDir dir;
        TouchSeries(dir, "scan", {1, 2}, "tif");
        if (c.log) WriteLog(dir.file(c.log), c.section, c.prefix, c.length);
        if (c.extra) Touch(dir.file(c.extra));
        std::string declared;
        EXPECT_EQ(CollectDatasetFiles(dir.file("scan0001.tif"), &declared, 4), c.verdict);
        EXPECT_EQ(declared, c.declared);
    }
}

TEST(CollectDatasetFiles, APrefixThreeLongerThanTheDeclaredOneAgrees) {
    tq::test::TempDir dir;
    // "scan_ab" has 7 characters and the declared "Scan" has 4, so the difference is exactly 3.
    // The declared length 4 disagrees with the eight digits used, which leaves the prefix as the
    // one thing that can confirm.
    TouchSeries(dir, "scan_ab", {1, 2}, "tif", 8);
    WriteLog(dir.file("scan_ab.log"), "File name convention", "Scan", 4);
    EXPECT_EQ(CollectDatasetFiles(dir.file("scan_ab00000001.tif"), nullptr, 8), kVerdictConfirmed);
}

TEST(CollectDatasetFiles, APartStampConfirmsASeriesWithoutLog) {
    tq::test::TempDir dir;
    TouchSeries(dir, "scan~0001~", {1, 2}, "tif");
    EXPECT_EQ(CollectDatasetFiles(dir.file("scan~0001~0001.tif"), nullptr, 4), kVerdictConfirmed);
}

TEST(IndexLength, AScanLogDecidesBetweenFourAndEightDigits) {
    tq::test::TempDir dir;
    // The names have eight digits but the call passes 4. Taking four digits would leave "rec0000"
    // as the prefix; the log's length of 8 gives "rec".
    TouchSeries(dir, "rec", {0, 1, 2}, "bmp", 8);
    WriteLog(dir.file("rec.log"), "File name convention", "rec", 8);
    uint8_t length = 0;
    EXPECT_EQ(GetDatasetPrefix(dir.file("rec00000001.bmp"), 4, &length), "rec");
    EXPECT_EQ(length, 8);
}

TEST(DescribeDatasetFiles, NothingBesideTheBasePath) {
    tq::test::TempDir dir;
    // Text and ranges start with other values, which shows that both are reset even when nothing
    // is found. The result 1 means nothing to describe, and -1 is kept for an empty base path.
    std::string text = "old";
    std::array<int32_t, 8> ranges{};
    EXPECT_EQ(DescribeDatasetFiles(dir.file("scan"), &text, true, &ranges, 4), 1);
    EXPECT_EQ(text, "");
    for (int32_t value : ranges) EXPECT_EQ(value, -1);
    EXPECT_EQ(DescribeDatasetFiles("", &text, true, &ranges, 4), -1);
}

TEST(DescribeDatasetFiles, SeriesOfEachExtensionAndConfigurationFiles) {
    tq::test::TempDir dir;
    // Member 2 exists as bmp and BMP but counts once, so the bmp line says 4 files. The range 0 to
    // 4 gives the ends and doesn't mention the gap at 3. The jpeg member and the longer prefix
    // "scanx" must not appear.
    TouchSeries(dir, "scan", {0, 1, 2, 4}, "bmp");
    TouchSeries(dir, "Scan", {2}, "BMP");  // the same member under another letter case
    TouchSeries(dir, "scan", {3, 5}, "TIF");
    TouchSeries(dir, "SCAN", {4}, "tif");
    TouchSeries(dir, "scan", {7}, "jpeg");
    TouchSeries(dir, "scanx", {1}, "png");
    Touch(dir.file("scan.log"));
    Touch(dir.file("Scan_PAR.txt"));
    std::string text;
    std::array<int32_t, 8> ranges{};
    EXPECT_EQ(DescribeDatasetFiles(dir.file("scan"), &text, true, &ranges, 4), 0);
    EXPECT_EQ(text,
              "4 bmp files from 0 to 4\n"
              "3 tif files from 3 to 5\n"
              "*.log configuration file\n"
              "*_par.txt configuration file\n");
    // The first four entries are first indices and the last four are last indices, with one slot
    // per extension: bmp has 0 and 4 in slots 0 and 4, tif has 3 and 5 in slots 1 and 5. Unused
    // slots hold -1.
    EXPECT_EQ(ranges, (std::array<int32_t, 8>{0, 3, -1, -1, 4, 5, -1, -1}));

    text.clear();
    EXPECT_EQ(DescribeDatasetFiles(dir.file("scan"), &text, false, nullptr, 4), 0);
    EXPECT_EQ(text, "4 bmp files from 0 to 4\n3 tif files from 3 to 5\n");
    // A folder entry with only a log is nothing to describe while configuration files are switched
    // off, and becomes a result once they are switched on.
    Touch(dir.file("only.log"));
    EXPECT_EQ(DescribeDatasetFiles(dir.file("only"), &text, false, nullptr, 4), 1);
    EXPECT_EQ(DescribeDatasetFiles(dir.file("only"), &text, true, nullptr, 4), 0);
    EXPECT_EQ(text, "*.log configuration file\n");
}
