/*
 * Checks the reading of region description files: first the comment line alone, then whole curve
 * files from the project's own writer and from Python. The header call parses the comment and
 * decides whether the file is usable; its row count is then handed to the column call, which
 * returns x, y and step as whole numbers. The file tests reuse one header for several reads, so
 * each read has to overwrite what the one before left.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formats/curve_file.h"
#include "scantools/engine/curve_files.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

// One comment line with the header expected from it; where valid is false the other values are not
// looked at.
struct CommentCase {
    const char* comment;
    bool valid;
    float spacingDeg;
    int32_t shape, gates;
    std::vector<float> divisions;
};

TEST(RoiDescription, CommentFormsAndValidity) {
    // The older spacing form is a fraction of 180 degrees: 1 OVER 4 PI gives 180 / 4 = 45. A
    // spacing or divisor of 0 is refused, and so is a comment without a shape. NrGate 1 keeps its
    // count but yields no divisions, even though its one number is there.
    const CommentCase cases[] = {
        {"GatingROI 12x8 IN 64x64 EVERY 45 DEG SHAPE 1 NrGate 3  0.000000  33.299999  66.599998 ",
         true, 45, 1, 3, {0, 33.299999f, 66.599998f}},
        {"GatingROI 12x8 IN 64x64 EVERY 1 OVER 4 PI SHAPE 0 NrGate 4  0.0  25.0  50.0  75.0 ",
         true, 45, 0, 4, {0, 25, 50, 75}},
        // The degree form that starts with the digit 1 is not mistaken for the older form.
        {"GatingROI 12x8 IN 64x64 EVERY 15 DEG SHAPE 0 NrGate 2  0.0  50.0 ", true, 15, 0, 2,
         {0, 50}},
        {"GatingROI 12x8 IN 64x64 EVERY 1 DEG SHAPE 0", true, 1, 0, 0, {}},
        // Six numbers are enough; a gate count with too few divisions gives none of them.
        {"GatingROI 12x8 IN 64x64 EVERY 30 DEG SHAPE 2", true, 30, 2, 0, {}},
        {"GatingROI 12x8 IN 64x64 EVERY 30 DEG SHAPE 0 NrGate 4  0.0  25.0 ", true, 30, 0, 4, {}},
        {"GatingROI 12x8 IN 64x64 EVERY 30 DEG SHAPE 0 NrGate 1  0.0 ", true, 30, 0, 1, {}},
        {"GatingROI 12x8 IN 64x64 EVERY 0 DEG SHAPE 0", false, 0, 0, 0, {}},
        {"GatingROI 12x8 IN 64x64 EVERY 1 OVER 0 PI SHAPE 0", false, 0, 0, 0, {}},
        {"GatingROI 12x8 IN 64x64 EVERY 30 DEG", false, 0, 0, 0, {}},
        {"ROI 12x8 IN 64x64 EVERY 30 DEG SHAPE 0", false, 0, 0, 0, {}},
    };
    for (const CommentCase& c : cases) {
        SCOPED_TRACE(c.comment);
        RoiDescHeader header;
        ASSERT_EQ(ParseRoiDescComment(c.comment, header), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(header.roiWidth, 12);
        EXPECT_EQ(header.roiHeight, 8);
        EXPECT_EQ(header.imageWidth, 64);
        EXPECT_EQ(header.imageHeight, 64);
        EXPECT_FLOAT_EQ(header.spacingDeg, c.spacingDeg);
        EXPECT_EQ(header.shape, c.shape);
        EXPECT_EQ(header.gates, c.gates);
        EXPECT_EQ(header.divisions, c.divisions);
    }
}

TEST(RoiDescription, FileHeaderRuleAndRoundedColumns) {
    const tq::test::TempDir dir;
    const std::string comment = "GatingROI 12x8 IN 64x64 EVERY 45 DEG SHAPE 0 NrGate 2  0.0  50.0 ";
    // Chosen for the rounding: 10.4 gives 10, 12.5 goes up to 13, 21.6 gives 22, and -0.7 gives 0
    // rather than -1.
    const float x[3] = {10.4f, 12.5f, -0.7f}, y[3] = {20, 21.6f, 22}, step[3] = {0, 6, 11};
    const auto write = [&](const std::string& name, int rows, int curves, const char* text) {
        const std::string path = dir.file(name);
        // Null pointers set the number of curves: x and y alone make two, step adds the third, and
        // step given twice makes four.
        WriteCurveFileF(path.c_str(), 1, rows, nullptr, x, y, curves > 2 ? step : nullptr,
                        curves > 3 ? step : nullptr, nullptr, nullptr, nullptr, nullptr, text, 1,
                        nullptr);
        return path;
    };
    RoiDescHeader header;
    const std::string good = write("good.csv", 3, 3, comment.c_str());
    ASSERT_TRUE(ReadRoiDescHeader(good, header));
    EXPECT_EQ(header.rows, 3);
    EXPECT_EQ(header.divisions, (std::vector<float>{0, 50}));
    std::vector<int32_t> xs, ys, steps;
    ASSERT_TRUE(ReadRoiDescColumns(good, header.rows, xs, ys, steps));
    EXPECT_EQ(xs, (std::vector<int32_t>{10, 13, 0}));
    EXPECT_EQ(ys, (std::vector<int32_t>{20, 22, 22}));
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 6, 11}));
    // The row count has to agree with the file, which holds 3 rows.
    EXPECT_FALSE(ReadRoiDescColumns(good, 2, xs, ys, steps));

    { std::ofstream(dir.file("text.csv")) << "not a curve file\n"; }
    // The first two have a good comment but not the three curves required. The next two have three
    // curves, but a comment that breaks off or lacks the number after EVERY.
    const std::string refused[] = {
        write("two.csv", 3, 2, comment.c_str()),
        write("four.csv", 3, 4, comment.c_str()),
        write("short.csv", 3, 3, "GatingROI "),
        write("garbled.csv", 3, 3, "GatingROI 12x8 IN 64x64 EVERY DEG"),
        dir.file("text.csv"),
        dir.file("missing.csv"),
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ReadRoiDescHeader(path, header));
    }
}

// Files another program wrote with Python's csv module: both spacing forms, every gate count the
// panel offers with its divisions or one short of them, and a file of two curves.
TEST(RoiDescription, FilesWrittenByPython) {
    const tq::test::TempDir dir;
    // Row r, column c holds 10 * r + c, so a value tells where it came from. Each division has a
    // blank on both sides, so the last double blank lies just before the last number; cutting
    // there leaves the list one short, and for 2 gates only 0.000000 remains.
    tq::test::RunPython(
        "import csv, sys\n"
        "def write(name, comment, curves=3):\n"
        "    with open(sys.argv[1] + '/' + name, 'w', newline='') as f:\n"
        "        w = csv.writer(f, lineterminator='\\r\\n')\n"
        "        w.writerow(['Format', '  CSV'])\n"
        "        w.writerow(['#Comments', comment])\n"
        "        w.writerow(['Property of the curves', ' %d 3 1.000000 1.000000 ' % curves])\n"
        "        w.writerow(['CURVE'] + [' Y%d' % (c + 1) for c in range(curves)])\n"
        "        for r in range(3):\n"
        "            w.writerow([str(r)] + [' %d' % (10 * r + c) for c in range(curves)])\n"
        "        f.write('\\r\\n')\n"
        "head = 'GatingROI 12x8 IN 64x64 EVERY 45 DEG SHAPE 0 NrGate %d '\n"
        "for g in range(2, 17):\n"
        "    cuts = ''.join(' %.6f ' % (100.0 * i / g) for i in range(g))\n"
        "    write('full%02d.csv' % g, head % g + cuts)\n"
        "    write('short%02d.csv' % g, head % g + cuts[:cuts.rindex('  ')])\n"
        "write('pi.csv', 'GatingROI 12x8 IN 64x64 EVERY 1 OVER 4 PI SHAPE 1 NrGate 2  0.0  50.0 "
        "')\n"
        "write('two.csv', head % 2 + ' 0.0  50.0 ', curves=2)\n",
        {dir.path()});
    RoiDescHeader header;
    for (int gates = 2; gates <= 16; ++gates) {
        SCOPED_TRACE(gates);
        char name[16];
        std::snprintf(name, sizeof name, "full%02d.csv", gates);
        ASSERT_TRUE(ReadRoiDescHeader(dir.file(name), header));
        EXPECT_EQ(header.gates, gates);
        ASSERT_EQ(header.divisions.size(), size_t(gates));
        // The last gate begins at 100 * (g - 1) / g, 66.666667 for 3 gates; the tolerance covers
        // the six printed decimals and the float.
        EXPECT_NEAR(header.divisions.back(), 100.0 * (gates - 1) / gates, 1e-4);
        std::snprintf(name, sizeof name, "short%02d.csv", gates);
        ASSERT_TRUE(ReadRoiDescHeader(dir.file(name), header));
        EXPECT_EQ(header.gates, gates);
        // The header held the full list from the read before, so this also shows that old
        // divisions are cleared.
        EXPECT_TRUE(header.divisions.empty());
    }
    ASSERT_TRUE(ReadRoiDescHeader(dir.file("pi.csv"), header));
    EXPECT_FLOAT_EQ(header.spacingDeg, 45);
    EXPECT_EQ(header.shape, 1);
    EXPECT_EQ(header.rows, 3);
    std::vector<int32_t> xs, ys, steps;
    ASSERT_TRUE(ReadRoiDescColumns(dir.file("pi.csv"), header.rows, xs, ys, steps));
    EXPECT_EQ(xs, (std::vector<int32_t>{0, 10, 20}));
    // The third column, c = 2, gives 2, 12 and 22.
    EXPECT_EQ(steps, (std::vector<int32_t>{2, 12, 22}));
    EXPECT_FALSE(ReadRoiDescHeader(dir.file("two.csv"), header));
}

}  // namespace
