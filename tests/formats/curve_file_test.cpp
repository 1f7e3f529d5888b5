/*
 * Runs the curve file writers and readers against real files in a temporary folder and compares
 * exact bytes, counts and values. Integer and float writers produce either a CSV layout or a tab
 * layout, chosen by the flag after the comment argument. Reading back takes two steps: the header
 * call reports rows and curves of one block, and the value call then fills caller-owned arrays
 * whose capacity is passed in. The calls return 1 for success and 0 for failure, so a return value
 * is checked before the buffers are trusted.
 */
#include "formats/curve_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

// GoogleTest builds a new fixture for each test, so no test sees a file left by another. The
// member order matters: `file` is initialised from `dir`, which must therefore be declared first.
class CurveFile : public testing::Test {
protected:
    tq::test::TempDir dir;
    std::string file = dir.file("curves.csv");
    const char* f() const { return file.c_str(); }
};

TEST_F(CurveFile, WritesTheCsvLayoutAndReadsItBack) {
    // The expected bytes below pin the layout down: CRLF line ends, a space before the end of the
    // property line, and an empty line closing the block. The property line gives the curve count
    // before the row count, here 2 and then 3.
    const int32_t x[] = {10, 20, 30};
    const int32_t a[] = {1, -2, 3};
    const int32_t b[] = {4, 5, 6};
    // Curves given as 1 and 3 are written as Y1 and Y2.
    ASSERT_EQ(WriteCurveFile(f(), 1, 3, x, a, nullptr, b, nullptr, nullptr, nullptr, nullptr,
                             nullptr, "ROI", 1),
              1);
    EXPECT_EQ(tq::test::ReadFileBytes(file),
              "Format,  CSV\r\n"
              "#Comments,ROI\r\n"
              "Property of the curves, 2 3 1.000000 1.000000 \r\n"
              "CURVE, Y1, Y2\r\n"
              "10, 1, 4\r\n"
              "20, -2, 5\r\n"
              "30, 3, 6\r\n"
              "\r\n");
    // The outputs start with values that differ from the expected ones, so a reader that returned
    // 1 without storing anything would fail here.
    int rows = -5, curves = -5;
    float f1 = 0, f2 = 0;
    std::string comment = "old";
    ASSERT_EQ(ReadCurveFileF(f(), &rows, &curves, 0, &f1, &f2, &comment), 1);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(curves, 2);
    EXPECT_EQ(f1, 1.0f);
    EXPECT_EQ(f2, 1.0f);
    EXPECT_EQ(comment, "ROI");
    // The arrays hold exactly the three rows of the block, and the same 3 is passed as capacity.
    // Integers written by the integer writer come back as floats.
    float rx[3], ra[3], rb[3];
    ASSERT_EQ(
        ReadCurveFile(f(), 0, 3, rx, ra, rb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        1);
    EXPECT_EQ(std::vector<float>(rx, rx + 3), (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(std::vector<float>(ra, ra + 3), (std::vector<float>{1, -2, 3}));
    EXPECT_EQ(std::vector<float>(rb, rb + 3), (std::vector<float>{4, 5, 6}));
}

TEST_F(CurveFile, WritesTheTabLayoutAndReadsItBack) {
    // No X array is given, yet the header says XP: the writer stores the row index as X, giving
    // 0.000000 and 1.000000. Each number is followed by a tab, the last one of a row included.
    const float a[] = {1.5f, -2.25f};
    ASSERT_EQ(WriteCurveFileF(f(), 1, 2, nullptr, a, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, "note", 0, nullptr),
              1);
    EXPECT_EQ(tq::test::ReadFileBytes(file),
              "###note\r\n"
              "[CURVE XA/XP Y NrOfCurve NrOfRow] XA/XP: X absent/Present \r\n"
              "CURVE\tXP\tY\t1\t2\r\n"
              "0.000000\t1.500000\t\r\n"
              "1.000000\t-2.250000\t\r\n");
    // The tab layout stores no factors, so the 1 expected in f1 is supplied by the reader. Passing
    // null for the second factor shows that an output can be left out.
    int rows = 0, curves = 0;
    float f1 = 0;
    std::string comment = "kept";
    ASSERT_EQ(ReadCurveFileF(f(), &rows, &curves, 0, &f1, nullptr, &comment), 1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(curves, 1);
    EXPECT_EQ(f1, 1.0f);
    EXPECT_EQ(comment, "kept");  // the tab layout's comment is not read
    float rx[2], ra[2];
    ASSERT_EQ(ReadCurveFile(f(), 0, 2, rx, ra, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr),
              1);
    EXPECT_EQ(rx[1], 1.0f);
    EXPECT_EQ(ra[1], -2.25f);
}

TEST_F(CurveFile, AppendedBlocksReadBackOnTheirOwnInBothLayouts) {
    // Both passes use the same file name. The second argument of the writers is 1 to start the
    // file anew and 0 to append, so the second pass replaces the first layout instead of adding to
    // it.
    for (uint8_t csv : {uint8_t{1}, uint8_t{0}}) {
        const int32_t first[] = {1, 2};
        const int32_t second[] = {7, 8, 9};
        ASSERT_EQ(WriteCurveFile(f(), 1, 2, nullptr, first, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, csv),
                  1);
        ASSERT_EQ(WriteCurveFile(f(), 0, 3, nullptr, second, second, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, csv),
                  1);
        // The layout's opening line must stand at offset 0 and must not occur again from offset 1
        // on: an appended block brings its own header but not a second opening line.
        const std::string text = tq::test::ReadFileBytes(file);
        const std::string once = csv ? "Format,  CSV" : "[CURVE XA/XP";
        EXPECT_EQ(text.find(once), 0u);
        EXPECT_EQ(text.find(once, 1), std::string::npos);
        // Block numbers count from 0, so 1 selects the appended block. Its 3 rows and 2 curves
        // differ from the 2 rows and 1 curve of the first, which shows that the counts are not
        // taken from the wrong block.
        int rows = 0, curves = 0;
        ASSERT_EQ(ReadCurveFileF(f(), &rows, &curves, 1, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(curves, 2);
        float x[3], y1[3], y2[3];
        // A capacity of 3 is accepted for a block of 2 rows; only a capacity below the row count
        // is an error. Only y1[1] is checked, since the third element has no row behind it.
        ASSERT_EQ(ReadCurveFile(f(), 0, 3, x, y1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr),
                  1);
        EXPECT_EQ(y1[1], 2.0f);
        ASSERT_EQ(ReadCurveFile(f(), 1, 3, x, y1, y2, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr),
                  1);
        // The block was written without X values, so its third row has the row index 2 as X.
        EXPECT_EQ(x[2], 2.0f);
        EXPECT_EQ(y2[2], 9.0f);
        // Two blocks exist, numbered 0 and 1, so asking for block 2 must fail instead of returning
        // the last one.
        EXPECT_EQ(ReadCurveFileF(f(), &rows, &curves, 2, nullptr, nullptr, nullptr), 0);
    }
}

TEST_F(CurveFile, NumberFormatsOfTheFloatWriter) {
    const float x[] = {0.5f};
    const float v[] = {-2.5f};
    const float w[] = {2.5f};
    // The decimals array has one entry per curve, in curve order; X keeps six decimals in each
    // case. With 0 decimals, -2.5 becomes -3 and 2.5 becomes 3, so halves round away from zero,
    // where rounding to even would give -2 and 2. The entries 7 and -1 are out of range and fall
    // back to six decimals, as does a null array.
    struct Case {
        std::vector<int> decimals;  // empty: none given
        const char* row;
    } cases[] = {{{0, 0}, "0.500000, -3, 3"},
                 {{1, 5}, "0.500000, -2.5, 2.50000"},
                 {{7, -1}, "0.500000, -2.500000, 2.500000"},
                 {{}, "0.500000, -2.500000, 2.500000"}};
    for (const Case& c : cases) {
        ASSERT_EQ(
            WriteCurveFileF(f(), 1, 1, x, v, w, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, 1, c.decimals.empty() ? nullptr : c.decimals.data()),
            1);
        // The line ends on both sides make this a match of a whole row. Without them the row
        // ending in "2.5" would also be found in a file that holds "2.50000".
        EXPECT_NE(tq::test::ReadFileBytes(file).find(std::string("\r\n") + c.row + "\r\n"),
                  std::string::npos)
            << tq::test::ReadFileBytes(file);
    }
    // Without X values the CSV layout writes the row index without decimals.
    ASSERT_EQ(WriteCurveFileF(f(), 1, 1, nullptr, w, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 1, nullptr),
              1);
    EXPECT_NE(tq::test::ReadFileBytes(file).find("\r\n0, 2.500000\r\n"), std::string::npos);
}

TEST_F(CurveFile, RowsDecideOnTheirXAndTheHeaderOnTheTabLayout) {
    // The header announces two curves. A row of three numbers starts with its X, as in 5.5, 1, 2.
    // The row "3,4" has just enough numbers for the curves, so its X is the row index 1, while the
    // next row uses its own X of 6 again.
    tq::test::WriteFileBytes(file,
                             "Format,  CSV\r\nProperty of the curves, 2 3\r\nCURVE, Y1, Y2\r\n"
                             "5.5, 1, 2\r\n3,4\r\n6, 7, 8\r\n");
    float x[3], a[3], b[3];
    ASSERT_EQ(
        ReadCurveFile(f(), 0, 3, x, a, b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(std::vector<float>(x, x + 3), (std::vector<float>{5.5f, 1, 6}));
    EXPECT_EQ(std::vector<float>(a, a + 3), (std::vector<float>{1, 3, 7}));
    EXPECT_EQ(std::vector<float>(b, b + 3), (std::vector<float>{2, 4, 8}));
    // A comma must follow each number directly.
    tq::test::WriteFileBytes(
        file, "Format,  CSV\r\nProperty of the curves, 1 1\r\nCURVE, Y1\r\n1 , 2\r\n");
    EXPECT_EQ(ReadCurveFile(f(), 0, 3, x, a, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr),
              1);
    EXPECT_EQ(x[0], 0.0f);  // one number only: the row index is X
    EXPECT_EQ(a[0], 1.0f);

    // XA needs as many numbers as curves, and XP needs one more, so "3 4" passes for two curves
    // under XA and fails under XP. XPP is not accepted as a spelling of XP: the row that passes
    // under XP fails there. A header with zero curves is refused.
    struct Case {
        const char* header;
        const char* row;
        int result;
    } cases[] = {{"CURVE\tXA\tY\t2\t1", "3\t4", 1},
                 {"CURVE\tXP\tY\t2\t1", "3\t4", 0},
                 {"CURVE\tXP\tY\t2\t1", "1\t3\t4", 1},
                 {"CURVE\tXPP\tY\t2\t1", "1\t3\t4", 0},
                 {"CURVE\tXA\tY\t0\t1", "", 0}};
    for (const Case& c : cases) {
        tq::test::WriteFileBytes(file,
                                 std::string("legend\r\n") + c.header + "\r\n" + c.row + "\r\n");
        EXPECT_EQ(
            ReadCurveFile(f(), 0, 3, x, a, b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            c.result)
            << c.header;
    }
}

TEST_F(CurveFile, BothReadersTakeATabHeaderAlikeAndNeverWritePastTheCapacity) {
    // One-letter tokens: the rows are read after the tokens, so the reported count must be too.
    tq::test::WriteFileBytes(file, "legend\r\nCURVE\tX\tY\t2\t3\r\n1\t2\r\n3\t4\r\n5\t6\r\n");
    int rows = 0, curves = 0;
    ASSERT_EQ(ReadCurveFileF(f(), &rows, &curves, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(curves, 2);
    // The row count from the header call serves as capacity here, the order of calls that lets a
    // caller size its buffers. The header gives two curves and each row has two numbers, so none
    // is left for X.
    std::vector<float> x(3, -1), a(3, -1), b(3, -1);
    ASSERT_EQ(ReadCurveFile(f(), 0, rows, x.data(), a.data(), b.data(), nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(x, (std::vector<float>{0, 1, 2}));  // "X" is not "XP": the row index is X
    EXPECT_EQ(b, (std::vector<float>{2, 4, 6}));

    // The block has three rows and the capacity is two. Passing one buffer for both X and Y is
    // enough, because the point is that neither is touched: the -1 filling must survive.
    std::vector<float> small(2, -1);
    EXPECT_EQ(ReadCurveFile(f(), 0, 2, small.data(), small.data(), nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(small, (std::vector<float>{-1, -1}));  // refused before any row is written
}

TEST_F(CurveFile, ShortAndEmptyBlocks) {
    // The header promises 100 rows but only 99 follow. Row r holds r and 2r, so the last stored
    // value is y[98] = 196.
    std::string rows99 = "Format,  CSV\r\nProperty of the curves, 1 100\r\nCURVE, Y1\r\n";
    for (int r = 0; r < 99; ++r)
        rows99 += std::to_string(r) + ", " + std::to_string(2 * r) + "\r\n";
    tq::test::WriteFileBytes(file, rows99);
    std::vector<float> x(100, -1), y(100, -1);
    EXPECT_EQ(ReadCurveFile(f(), 0, static_cast<int>(x.size()), x.data(), y.data(), nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    // A return of 0 does not mean the buffers are unchanged: a block that ends early leaves its
    // rows behind, unlike the capacity refusal, which happens before the first row.
    EXPECT_EQ(y[98], 196.0f);  // the rows before the end were stored
    EXPECT_EQ(y[99], -1.0f);

    tq::test::WriteFileBytes(
        file,
        "Format,  CSV\r\nProperty of the curves, 1 0 1.000000 1.000000 \r\nCURVE, Y1\r\n\r\n");
    // A block of zero rows has a readable header, so the header call succeeds with 0 rows and 1
    // curve, while the value call reports failure. A caller must check the row count and not treat
    // that failure as a damaged file.
    int rows = -1, curves = -1;
    EXPECT_EQ(ReadCurveFileF(f(), &rows, &curves, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(curves, 1);
    EXPECT_EQ(ReadCurveFile(f(), 0, static_cast<int>(x.size()), x.data(), y.data(), nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    tq::test::WriteFileBytes(file, "Format,  CSV\r\nProperty of the curves,\r\n");
    EXPECT_EQ(ReadCurveFileF(f(), &rows, &curves, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(rows, 0);  // missing numbers
    EXPECT_EQ(curves, 0);
    EXPECT_EQ(ReadCurveFileF(dir.file("missing.csv").c_str(), &rows, &curves, 0, nullptr, nullptr,
                             nullptr),
              0);
}

TEST_F(CurveFile, NothingWrittenForNoRowsAndFailureForAMissingFolder) {
    const int32_t v[] = {1};
    const float fv[] = {1};
    // Zero rows count as success, but no file is created, so a caller can't take a return of 1 as
    // proof that the file exists.
    EXPECT_EQ(WriteCurveFile(f(), 1, 0, nullptr, v, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, 1),
              1);
    EXPECT_FALSE(std::filesystem::exists(file));
    const std::string lost = dir.file("no/such/folder.csv");
    // Both layouts are tried, with the integer writer starting a file and the float writer
    // appending to one, so both ways of opening must report the missing folder.
    for (uint8_t csv : {uint8_t{0}, uint8_t{1}}) {
        EXPECT_EQ(WriteCurveFile(lost.c_str(), 1, 1, nullptr, v, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, csv),
                  0);
        EXPECT_EQ(WriteCurveFileF(lost.c_str(), 0, 1, nullptr, fv, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, csv, nullptr),
                  0);
    }
}

TEST_F(CurveFile, PythonsCsvModuleReadsTheSameNumbersUnderADecimalCommaLocale) {
    // In this locale the C library prints 0.25 as "0,25", which would split one number into two
    // CSV columns. The numbers must be written and parsed with a point whatever the locale is.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: run tools/install-deps.sh";
    const float x[] = {0.25f, 1.5f, -3.75f};
    const float a[] = {1000.125f, -0.5f, 2.0f};
    const int decimals[] = {3};
    // The results are kept and checked after the locale is reset. An ASSERT here would leave the
    // function at once on failure, and the German locale would stay set for the tests that follow.
    const int written = WriteCurveFileF(f(), 1, 3, x, a, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, "c", 1, decimals);
    float rx[3], ra[3];
    const int read = ReadCurveFile(f(), 0, 3, rx, ra, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(written, 1);
    ASSERT_EQ(read, 1);
    EXPECT_EQ(rx[2], -3.75f);
    EXPECT_EQ(ra[0], 1000.125f);
    // An independent reader checks the file, so an error shared by writer and reader can't hide.
    // The slice 4:7 skips the four header lines (format, comment, property, curve names) and takes
    // the three data rows.
    const std::string out = tq::test::RunPython(
        "import csv, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
        "for r in rows[4:7]: print(' '.join(repr(float(v)) for v in r))\n",
        {file});
    EXPECT_EQ(out, "0.25 1000.125\n1.5 -0.5\n-3.75 2.0\n");
}

}  // namespace
