// The ball position file: run header, view keys, continuation, end-of-run count, read-back.
#include <gtest/gtest.h>

#include <cstring>

#include "core/settings.h"
#include "scantools/engine/ball_position_file.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::ReadFileBytes;
using tq::test::RunPython;
using tq::test::TempDir;

// Base geometry that each test alters in a few fields. The values agree with each other: the
// magnification is 250 / 100 = 2.5, and 7.2 um in the image times 2.5 is 18 um, the 9 um camera
// pixel at binning 2. Fields not set here stay zero; the table feed is one of them, which makes
// this a circular scan.
AcqInfo Geometry() {
    AcqInfo acq{};
    std::strcpy(acq.scannerLabel, "Korvane5120 micro-CT");
    acq.modelNumber = 5120;
    acq.rotationDirection = 1;
    acq.rotationStep = 0.5f;
    acq.objectToSource = 100;
    acq.cameraToSource = 250;
    acq.cameraPixelSize = 9;
    acq.cameraBinning = 2;
    acq.imagePixelSize = 7.2f;
    acq.columns = 1024;
    acq.rows = 512;
    acq.opticalAxis = 256;
    acq.imageRotation = 1000;
    return acq;
}

// Prints the keys in file order, the lengths of the two parameter lists, two of the initial values
// and the size lines. Without optionxform = str configparser would turn the keys to lower case,
// and with its default delimiters a colon could also split a line.
const char kReadHeader[] = R"(
import configparser, sys
c = configparser.ConfigParser(delimiters=('=',), interpolation=None)
c.optionxform = str
c.read(sys.argv[1])
s = c['Calibration parameters']
print('|'.join(k for k in s))
print(len(s['Initial parameters'].split()), len(s['Frozen parameters'].split()))
print(s['Initial parameters'].split()[6], s['Initial parameters'].split()[8])
print(s['Pixel size in micron'], s['Distances in micron'])
)";

TEST(BallPositionFile, RunHeaderOfNewFilesReadsBackWithConfigparser) {
    TempDir dir;
    const std::string path = dir.file("scan_BallPos.txt");
    // Leaves an entry in the file first, so that the test can tell replacing the file from adding
    // to it.
    WriteIniString(path.c_str(), "Ball positions", "View 3  ", "old");
    const float distances[3] = {18000, 19000, 24000};
    BallRunHeader run;
    run.first = 5;
    run.count = 30;
    run.distances = distances;
    run.ballDiameter = 800;
    run.projectionCount = 40;
    // The return value is the projection the run starts at; for a new file that is run.first.
    EXPECT_EQ(WriteBallRunHeader(path, Geometry(), run), 5);
    const std::string plain = RunPython(kReadHeader, {path});
    EXPECT_EQ(plain,
              "The parameters|Number of views|Starting view|Rotation step in degree|Pixel size in "
              "micron|Is gantry-rotating system|Original image pixel size in micron|Projection "
              "U|Projection V|Optical Axis|Distances in micron|Ball diameter in microns|Initial "
              "parameters|Frozen parameters\n14 14\n100000.000000 250000.000000\n18.000000 "
              "18000.000000 19000.000000 24000.000000\n");
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.find("old"), std::string::npos) << "a new file replaces the old one";
    // Six ball parameters, a tab, then eight for the system make the 14 counted above. Counted
    // from 0, number 6 is Focal and number 8 is Dist, so 100 mm and 250 mm come back as 100000 and
    // 250000 um.
    EXPECT_NE(bytes.find("The parameters=Alpha, Beta, Gamma, Tx, Ty, Tz\tFocal, DeltaTheta, "
                         "Dist, Eu, Ev, Phi, Psi, MechOffv(not in use)"),
              std::string::npos);
    // The single 1 stands in fourteenth place, that of MechOffv, the parameter listed as not in
    // use. The spiral header below has 0 there.
    EXPECT_NE(bytes.find("Frozen parameters=0 0 0 0 0 0 0 0 0 0 0 0 0 1 \r\n"), std::string::npos)
        << bytes;

    AcqInfo spiral = Geometry();
    // A table feed above zero brings in the three spiral keys and lengthens both parameter lists
    // from 14 to 16 values.
    spiral.tableFeed = 12.5f;
    // 0.25 is written as an applied rotation, while the 1000 from Geometry() leaves that key out.
    spiral.imageRotation = 0.25f;
    spiral.cameraPixelSize = 0;  // no camera values: the image pixel size, Dist = Focal
    // Without distances from the caller the writer still fills in three values of its own, so the
    // line is never short in the header.
    run.distances = nullptr;
    WriteBallRunHeader(path, spiral, run);
    EXPECT_EQ(RunPython(kReadHeader, {path}),
              "The parameters|Number of views|Starting view|Table feed in micron|Spiral Scan "
              "Start View|Spiral Scan Last View|Rotation step in degree|Pixel size in "
              "micron|Is gantry-rotating system|Original image pixel size in micron|Projection "
              "U|Projection V|Optical Axis|Applied in-plane rotation in degree|Distances in "
              "micron|Ball diameter in microns|Initial parameters|Frozen parameters\n16 16\n"
              "100000.000000 100000.000000\n7.200000 18651.197266 19514.082031 24186.207031\n");
    const std::string spiralBytes = ReadFileBytes(path);
    EXPECT_NE(spiralBytes.find("Frozen parameters=0 0 0 0 0 0 0 0 0 0 0 0 0 0  0  0\r\n"),
              std::string::npos);
    EXPECT_NE(spiralBytes.find("0.000000 0.000000 0.0 0.0\r\n"), std::string::npos);
    // The last view is inclusive: 5 + 30 - 1 = 34.
    EXPECT_NE(spiralBytes.find("Spiral Scan Last View=34\r\n"), std::string::npos);
}

TEST(BallPositionFile, DetectorPixelSizeAndGantryFlag) {
    struct Case {
        float cameraPixel, cameraToSource, scaled;
        uint8_t binning;
        float expected;
    };
    // Binning derived: 7.2 x 250 / 100 / 9 + 0.5 = 2.5 -> 2; with a scaled size of 11: 3.55 -> 3.
    const Case cases[] = {{9, 250, 0, 2, 18}, {9, 250, 0, 0, 18}, {9, 250, 11, 0, 27},
                          {0, 250, 0, 2, 7.2f}, {9, 0, 11, 2, 11}};
    // The last two cases fall back to the image pixel size: with no camera pixel size it is 7.2,
    // and with no camera distance it is the scaled size of 11, which takes precedence over 7.2.
    for (const Case& c : cases) {
        AcqInfo acq = Geometry();
        acq.cameraPixelSize = c.cameraPixel;
        acq.cameraToSource = c.cameraToSource;
        acq.scaledImagePixelSize = c.scaled;
        acq.cameraBinning = c.binning;
        EXPECT_FLOAT_EQ(BallDetectorPixelSize(acq), c.expected) << c.cameraPixel << " " << c.scaled;
    }
    // Without an object distance the binning cannot be derived: 1.
    AcqInfo noObject = Geometry();
    noObject.cameraBinning = 0;
    noObject.objectToSource = 0;
    EXPECT_FLOAT_EQ(BallDetectorPixelSize(noObject), 9);
    TempDir dir;
    const std::string path = dir.file("g_BallPos.txt");
    // 4831 lies between two gantry models, so a test for a range of numbers would fail here.
    for (int code : {4830, 4840, 5130, 5140, 4831}) {
        AcqInfo acq = Geometry();
        acq.modelNumber = static_cast<int16_t>(code);
        WriteBallRunHeader(path, acq, BallRunHeader{});
        // The default of -1 keeps a missing key from passing as a 0.
        EXPECT_EQ(ReadIniInt(path.c_str(), "Calibration parameters", "Is gantry-rotating system",
                             -1),
                  code == 4831 ? 0 : 1);
    }
}

TEST(BallPositionFile, ViewKeysCountCounterClockwise) {
    // Direction -1 counts from the end: count - 1 - projection, so 400 - 1 - 10 = 389, and
    // projection 0 of 900 becomes 899. Direction 1 keeps the number. The two spaces at the end
    // belong to the key.
    EXPECT_EQ(BallViewKey(BallViewNumber(10, -1, 400)), "View 389  ");
    EXPECT_EQ(BallViewKey(BallViewNumber(0, -1, 900)), "View 899  ");
    EXPECT_EQ(BallViewKey(BallViewNumber(10, 1, 400)), "View 10  ");
    // Entries keep three decimals, so 6.0005 is stored as 6.001 and reads back as that, not as the
    // original value.
    const float centres[6] = {1.5f, 2.25f, 3, 4, 5, 6.0005f};
    EXPECT_EQ(BallEntryText(centres, 3),
              "  1.500 2.250      3.000 4.000      5.000 6.001    ");
    BallCentres read;
    EXPECT_TRUE(ParseBallEntry(BallEntryText(centres, 3), read));
    EXPECT_FLOAT_EQ(read.v[5], 6.001f);
    // An entry counts only with exactly six numbers: two balls give four and four balls give
    // eight, and both are refused.
    EXPECT_FALSE(ParseBallEntry(BallEntryText(centres, 2), read));
    EXPECT_FALSE(ParseBallEntry(BallEntryText(centres, 3) + BallEntryText(centres, 1), read));
    // Six good numbers at the end do not help when other text comes before them.
    EXPECT_FALSE(ParseBallEntry("Failed at view 3: 3 balls found at " + BallEntryText(centres, 3),
                                read));
}

// Stores a valid three-ball entry for each projection from..to, both ends included. The arguments
// are projections; direction and count turn them into view keys, so with direction -1 the keys run
// downwards.
void WriteEntries(const std::string& path, int from, int to, int direction, int count) {
    for (int p = from; p <= to; ++p)
        WriteIniString(path.c_str(), "Ball positions",
                       BallViewKey(BallViewNumber(p, direction, count)).c_str(),
                       "  1.000 2.000      3.000 4.000      5.000 6.000    ");
}

TEST(BallPositionFile, ContinuedRunStartsAtTheFirstStoredEntry) {
    TempDir dir;
    const std::string path = dir.file("c_BallPos.txt");
    AcqInfo acq = Geometry();
    acq.rotationDirection = -1;
    // The stored start lies before the first entry: projections 120 to 129 have none, so the
    // continued run must not simply take over 120.
    WriteIniInt(path.c_str(), "Calibration parameters", "Starting view", 120);
    WriteEntries(path, 130, 149, -1, 400);
    BallRunHeader run;
    run.first = 150;
    run.count = 250;
    run.newFile = false;
    run.projectionCount = 400;
    EXPECT_EQ(WriteBallRunHeader(path, acq, run), 130);
    EXPECT_EQ(ReadIniInt(path.c_str(), "Calibration parameters", "Starting view", 0), 130);
    // The count covers the old entries and the new run: 150 + 250 - 130 = 270.
    EXPECT_EQ(ReadIniInt(path.c_str(), "Calibration parameters", "Number of views", 0), 270);
    // View 269 is projection 130 (400 - 1 - 130), the oldest entry; with newFile false it has to
    // survive.
    EXPECT_NE(ReadFileBytes(path).find("View 269  ="), std::string::npos) << "entries kept";

    // A failure text is no ball entry: the run starts after it.
    const std::string failed = dir.file("f_BallPos.txt");
    WriteIniInt(failed.c_str(), "Calibration parameters", "Starting view", 120);
    WriteEntries(failed, 131, 149, -1, 400);
    // Two balls followed by a message: the key exists but its text does not parse as an entry, so
    // finding the key is not enough.
    WriteIniString(failed.c_str(), "Ball positions",
                   BallViewKey(BallViewNumber(130, -1, 400)).c_str(),
                   "  1.000 2.000      3.000 4.000     Wrong position! ");
    EXPECT_EQ(WriteBallRunHeader(failed, acq, run), 131);

    // Nothing stored before the run's first projection: the run starts at it.
    const std::string empty = dir.file("e_BallPos.txt");
    WriteIniInt(empty.c_str(), "Calibration parameters", "Starting view", 120);
    EXPECT_EQ(WriteBallRunHeader(empty, acq, run), 150);
    EXPECT_EQ(ReadIniInt(empty.c_str(), "Calibration parameters", "Starting view", 0), 150);
    EXPECT_EQ(ReadIniInt(empty.c_str(), "Calibration parameters", "Number of views", 0), 250);
}

TEST(BallPositionFile, EndOfRunCountStopsAtTheFirstGapOrFailure) {
    TempDir dir;
    const std::string path = dir.file("n_BallPos.txt");
    const char* views = "Number of views";
    WriteEntries(path, 0, 9, 1, 100);
    // Entries behind the gap at 10 and 11; counting stored keys instead of stopping at the gap
    // would give 13 rather than 10.
    WriteEntries(path, 12, 14, 1, 100);
    // Done 5 of 20 from 0: entries 5 .. 9 extend the run, the gap at 10 ends it.
    CorrectBallNumberOfViews(path, 0, 20, 5, 0, 1, 100);
    EXPECT_EQ(ReadIniInt(path.c_str(), "Calibration parameters", views, 0), 10);
    // A failure text at 10 stays in the file but is no ball entry.
    WriteIniString(path.c_str(), "Ball positions", "View 10  ",
                   "Failed at view 10: 2 balls found at   1.000 2.000      3.000 4.000    ");
    CorrectBallNumberOfViews(path, 0, 20, 10, 0, 1, 100);
    EXPECT_EQ(ReadIniInt(path.c_str(), "Calibration parameters", views, 0), 10);
    WriteIniString(path.c_str(), "Ball positions", "View 10  ",
                   "  1.000 2.000      3.000 4.000    Wrong position! ");
    // Eight views done from projection 2 cover 2 to 9. The next one, 10, holds a failure text, so
    // the count stays at 8; it is relative to the start, not the last projection number.
    CorrectBallNumberOfViews(path, 2, 20, 8, 2, 1, 100);
    EXPECT_EQ(ReadIniInt(path.c_str(), "Calibration parameters", views, 0), 8);
}

TEST(BallPositionFile, ReadBackStoresDistancesOnlyWhenAllThreeRead) {
    TempDir dir;
    const std::string path = dir.file("r_BallPos.txt");
    float d[3] = {1, 2, 3}, diameter = 5;
    int first = 7, last = 8;
    // With no file the call fails and leaves the caller's view range as it was.
    EXPECT_FALSE(ReadBallPositionFile(path, d, diameter, first, last));
    EXPECT_EQ(first, 7);
    const char* s = "Calibration parameters";
    // Two of the three distances: the result is false and none of them is stored, not even the two
    // that could be read.
    WriteIniString(path.c_str(), s, "Distances in micron", "100.5 200.25");
    WriteIniFloat(path.c_str(), s, "Table feed in micron", 20, 6);
    WriteIniInt(path.c_str(), s, "Spiral Scan Start View", 4);
    WriteIniInt(path.c_str(), s, "Spiral Scan Last View", 90);
    EXPECT_FALSE(ReadBallPositionFile(path, d, diameter, first, last));
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 2);
    // A false result does not mean that nothing changed: the diameter took its default of 1000 um
    // because its key is missing, and the spiral range was read.
    EXPECT_EQ(diameter, 1000);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 90);
    WriteIniString(path.c_str(), s, "Distances in micron", "100.5 200.25 300");
    WriteIniFloat(path.c_str(), s, "Ball diameter in microns", 750, 6);
    // The spiral keys 4 and 90 are still in the file, but with a table feed of 0 they are ignored
    // and both views come back as 0.
    WriteIniFloat(path.c_str(), s, "Table feed in micron", 0, 6);
    EXPECT_TRUE(ReadBallPositionFile(path, d, diameter, first, last));
    EXPECT_FLOAT_EQ(d[1], 200.25f);
    EXPECT_FLOAT_EQ(d[2], 300);
    EXPECT_EQ(diameter, 750);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

}  // namespace
