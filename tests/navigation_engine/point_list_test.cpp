// The 3D-distance points' distances and texts, their conversion into the loaded volume and the
// point list file, read back by Python's csv module.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/curve_file.h"
#include "navigation/engine/point_list.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

// Shared base for the tests: cubic 10 um voxels and a sequence long enough for z = 40000, which
// does not fit a signed 16-bit number.
PointGeometry Geometry() {
    PointGeometry g;
    g.pixelX = g.pixelY = 10.0f;
    g.pixelZ = 10.0f;
    g.seqFirst = 0;
    g.seqStep = 1;
    g.seqImages = 50000;
    g.imageWidth = 400;
    g.imageHeight = 300;
    return g;
}

// Points are in voxels and distances in um: 3 * 10 = 30 um, while 150 * 10 = 1500 um is already
// written in mm.
TEST(PointList, DistancesAndTheirTexts) {
    const PointGeometry g = Geometry();
    EXPECT_EQ(DistanceText(PointDistanceUm({0, 0, 0, 0}, {3, 0, 0, 0}, g)), "30.000 um");
    EXPECT_EQ(DistanceText(PointDistanceUm({0, 0, 0, 0}, {150, 0, 0, 0}, g)), "1.500 mm");
    // A step of 2: neighbouring sequence numbers are half a slice apart.
    PointGeometry stepped = g;
    // z counts sequence numbers, not loaded slices, so the slice spacing is divided by the step:
    // 10 / 2 = 5 um for each number.
    stepped.pixelZ = PointZSize(10.0f, 2);
    EXPECT_FLOAT_EQ(PointDistanceUm({5, 5, 10, 0}, {5, 5, 11, 0}, stepped), 5.0f);
    EXPECT_EQ(PointRowText(0, {1, 2, 40000, 0}, false), "   1: (1, 2, 40000)");
    EXPECT_EQ(PointRowText(11, {1, 2, 3, 0}, true), "*12: (1, 2, 3)");
}

// In the VOI view the corner is subtracted first: x = 19 gives -1 and is refused, x = 25 gives 5.
TEST(PointList, VoiViewBeforeTheCornerIsOutside) {
    PointGeometry g = Geometry();
    g.voiView = true;
    g.voiOrigin[0] = 20;
    g.voiOrigin[1] = 10;
    g.voiOrigin[2] = 5;
    int x = 0, y = 0, z = 0;
    EXPECT_FALSE(PointToVolume({19, 50, 30, 0}, g, x, y, z));
    EXPECT_TRUE(PointToVolume({25, 50, 30, 0}, g, x, y, z));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(z, 25);
    g.voiView = false;
    // With the VOI view off the origin, though still set, plays no part; the resize factors divide
    // instead, and 25 / 2 is cut to 12.
    g.resize[0] = g.resize[1] = g.resize[2] = 2;
    ASSERT_TRUE(PointToVolume({25, 50, 30, 0}, g, x, y, z));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(z, 15);
}

// The default path drops the four index digits and the extension. The file then goes through two
// readers, Python's and the program's own.
TEST(PointList, SavedFileReadsBackInPythonAndInTarvel) {
    tq::test::TempDir dir;
    const std::string path = dir.file("scan_PointList.csv");
    EXPECT_EQ(DefaultPointListPath(dir.file("scan0012.bmp"), 4), path);
    const std::vector<DistPoint> points{
        {10, 20, 40000, 0}, {13, 20, 40000, 0}, {10, 170, 40000, 0}};
    std::string error;
    // Distances are measured from point 1, so its own row shows 0. Row 2 is 3 and 150 voxels away:
    // sqrt(9 + 22500) * 10 um = 1.5003 mm.
    ASSERT_EQ(SavePointListFile(error, path, points, 1, Geometry()), 3) << error;
    // Only rows of five fields that begin with a number are points; the filter skips all other
    // lines of the file.
    const std::string script = R"(
import csv, sys
rows = [r for r in csv.reader(open(sys.argv[1])) if r]
data = [r for r in rows if len(r) == 5 and r[0].strip().isdigit()]
for r in data:
    print(int(r[0]), int(r[1]), int(r[2]), int(r[3]), r[4].strip())
)";
    EXPECT_EQ(tq::test::RunPython(script, {path}),
              "0 10 20 40000 0.030000\n1 13 20 40000 0.000000\n2 10 170 40000 1.500300\n");

    int count = 0;
    // The first call, with null arrays, only reports the count; the arrays are sized from it
    // before the second call fills them.
    ASSERT_TRUE(ReadPointListFile(error, path, count, nullptr, nullptr, nullptr));
    EXPECT_EQ(count, 3);
    std::vector<float> xs(3), ys(3), zs(3);
    ASSERT_TRUE(ReadPointListFile(error, path, count, xs.data(), ys.data(), zs.data()));
    const std::vector<DistPoint> back =
        PointsInDataset(xs.data(), ys.data(), zs.data(), count, Geometry());
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].z, 40000);
    EXPECT_EQ(back[2].y, 170);
}

// A missing file, an unreadable one and one with the wrong number of columns each give a message
// of their own.
TEST(PointList, RefusedFilesSayWhy) {
    tq::test::TempDir dir;
    std::string error;
    int count = 0;
    EXPECT_FALSE(ReadPointListFile(error, dir.file("none.csv"), count, nullptr, nullptr, nullptr));
    EXPECT_EQ(error, "File not found: " + dir.file("none.csv") + ".");
    const std::string garbled = dir.file("garbled.csv");
    std::ofstream(garbled) << "this is no curve file\n";
    EXPECT_FALSE(ReadPointListFile(error, garbled, count, nullptr, nullptr, nullptr));
    EXPECT_EQ(error, "Failed to read curve info from file: " + garbled);
    // Five curves.
    const std::string five = dir.file("five.csv");
    // The same two values serve all five columns, since only the number of columns matters here.
    const float v[2] = {1, 2};
    ASSERT_TRUE(WriteCurveFileF(five.c_str(), 1, 2, nullptr, v, v, v, v, v, nullptr, nullptr,
                                nullptr, "five", 1, nullptr));
    EXPECT_FALSE(ReadPointListFile(error, five, count, nullptr, nullptr, nullptr));
    EXPECT_EQ(error, "Invalid point file, number of clolumns: 5 instead of 4.");
}

}  // namespace
