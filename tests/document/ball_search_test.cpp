// The ball search of the 3-ball calibration over projection scans written to a temporary folder:
// the document shows each projection, keeps the display range and writes the ball position file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/settings.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CSimProgDlg.h"
#include "scantools/engine/ball_position_file.h"
#include "scantools/engine/ball_scan.h"
#include "scantools/engine/ball_size.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/ball_scan_fixture.h"
#include "tools/dataset_fixture.h"

namespace {


// Runs the ball search on a synthetic scan and checks the position file it writes against the
// centres the scan was drawn from. Open must come first: it writes the scan, loads projection 0
// and derives the pixel limits and the file path that Run and Entry use. Run then searches a range
// of projections, and Entry, ExpectTruth and Views read the result back from disk rather than from
// the document. The file stays in the temporary folder between runs of one test, so a second Run
// either replaces or continues it.
class BallSearchTest : public ::testing::Test {
protected:
    void SetUp() override { doc.SetFrame(&frame); }

    // Writes the scan and opens its first projection as the 2D image, the balls dark and the
    // background white.
    void Open(BallScanFixture fixture = {}) {
        // The fixture is taken by value so that the folder can be filled in before the copy is
        // kept in scan, which Entry later asks for direction and count. The ASSERTs below leave
        // Open alone, not the calling test: after a failed load the test body still runs, with
        // size and file unset.
        fixture.folder = folder.path().string();
        scan = fixture;
        written = WriteBallScan(fixture);
        ScriptedUser user;
        ASSERT_EQ(doc.LoadDataset(written.paths[0], -1, 0, 4, 0, 1), 0);
        ASSERT_EQ(doc.iViewMode, kView2D);
        if (fixture.microXrf)
            doc.SetDisplayRange(3000, 40000, 1);
        else
            doc.SetDisplayRange(0, 40000, 1);
        // The 120 has to stay equal to the 120 that Run passes on, so that the pixel limits and
        // the search describe the same ball.
        size = ComputeBallSize(120, 10, fixture.width, 100);
        // The document is never told this path. It builds the name itself, so the prefix and
        // suffix here must match its own naming.
        file = folder.file(fixture.prefix + "_BallPos.txt");
    }

    // The value returned is a number of balls, while done counts the projections completed since
    // first and is not an index: a run from 10 that fails at once gives 0. The report is not
    // cleared here, so a test that compares it after a second run clears it itself.
    int Run(int first, int count, int autoRange, int* done, bool newFile = true,
            const BallCentres* start = nullptr) {
        return doc.FindBallPositions(report, false, first, count, size.minPixels, size.maxPixels,
                                     true, nullptr, true, size.radius, start, nullptr, done,
                                     autoRange, newFile, 120, &found);
    }

    BallCentres Entry(int p) {
        // A parse failure is recorded without ending the test, and the centres are returned as
        // they stand. The direction and count go to the reader so that p means the same projection
        // in both turning directions.
        BallCentres c;
        EXPECT_TRUE(ParseBallEntry(ReadBallEntry(file, p, scan.clockwise ? -1 : 1, scan.count), c))
            << p;
        return c;
    }

    void ExpectTruth(int p, float tolerance) {
        const BallCentres c = Entry(p);
        // The six values are x and y of ball 1, then of balls 2 and 3, so ball b sits at 2b and 2b
        // + 1. The tolerance is in pixels.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(c.v[i], written.centres[p][i], tolerance) << p;
    }

    // The default of -1 tells a missing key or file apart from a run that counted 0 views.
    int Views() { return ReadIniInt(file.c_str(), "Calibration parameters", "Number of views", -1); }

    // The order of these members matters. The windows take a reference to the frame, and the
    // document holds a pointer to it, so the frame is built before both and, members being
    // destroyed in reverse, outlives them.
    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
    BallScanFixture scan;
    BallScanWritten written;
    BallSize size;
    std::string file, report;
    BallCentres found;
};

TEST_F(BallSearchTest, FullRunTracksTheBallsOfEveryProjection) {
    Open();
    int done = -1;
    EXPECT_EQ(Run(0, 36, 0, &done), 3);
    EXPECT_EQ(done, 36);
    EXPECT_EQ(report, "");
    EXPECT_EQ(Views(), 36);
    for (int p = 0; p < 36; ++p) ExpectTruth(p, 0.25f);
    // The balls are ordered by rising y. The comparison with scipy below relies on this, as its
    // centres are sorted the same way.
    EXPECT_LT(Entry(0).v[1], Entry(0).v[3]) << "ball 1 is the lowest";
    EXPECT_EQ(doc.iCurImage, 35);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(found.v[i], Entry(35).v[i]);

    // The working image of the last projection, cross-checked with scipy's labelling.
    CImageWinEx& twoD = windows.windows[static_cast<int>(ImageWindowId::TwoD)];
    // The last projection is still in the 2D window after the run, so the mask can be rebuilt from
    // the displayed pixels. The bytes per line may include padding, hence the separate stride.
    BallImage work(int(twoD.dib.GetBytesPerLine()), twoD.dib.GetDimensions(false).cy, 1);
    FillBallWorkingImage(work, twoD.dib.GetBits(), false);
    const std::string mask = folder.file("mask.raw");
    {
        std::ofstream out(mask, std::ios::binary);
        // Rows go out one at a time, width bytes each, so the file holds no padding and numpy can
        // reshape it directly.
        for (int y = 0; y < work.height; ++y)
            out.write(reinterpret_cast<const char*>(work.rows[y]), work.width);
    }
    // The labelling returns centres as (row, column). Sorting those pairs puts the lowest y first,
    // and the print swaps them to x before y, which gives the order of BallCentres::v.
    const std::string centres = tq::test::RunPython(
        R"(
import sys, numpy as np
from scipy import ndimage
m = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(int(sys.argv[3]), int(sys.argv[2])) > 0
labels, n = ndimage.label(m)
c = sorted(ndimage.center_of_mass(m, labels, range(1, n + 1)))
print(n, ' '.join('%.4f %.4f' % (x, y) for y, x in c))
)",
        {mask, std::to_string(work.width), std::to_string(work.height)});
    std::istringstream in(centres);
    int blobs = 0;
    in >> blobs;
    // Fewer blobs would leave too few numbers for the loop below, so the test stops here and shows
    // what Python printed.
    ASSERT_EQ(blobs, 3) << centres;
    const BallCentres last = Entry(35);
    for (int i = 0; i < 6; ++i) {
        float v = 0;
        in >> v;
        EXPECT_NEAR(last.v[i], v, 1e-3) << i;
    }
}

TEST_F(BallSearchTest, ClockwiseScanWithAutomaticRangeWritesHistograms) {
    BallScanFixture fixture;
    fixture.clockwise = true;
    fixture.count = 12;
    Open(fixture);
    int done = 0;
    EXPECT_EQ(Run(0, 12, 5, &done), 3);
    EXPECT_EQ(done, 12);
    EXPECT_NE(tq::test::ReadFileBytes(file).find("View 11  ="), std::string::npos);
    for (int p = 0; p < 12; ++p) ExpectTruth(p, 0.25f);
    // The automatic range ran at projections 5 and 10 around the balls of the projection before.
    const BallCentres c = Entry(4);
    // The name joins view 5 with the centres of projection 4, cut to whole pixels by int(): 63.9
    // becomes 63, not 64.
    char name[256];
    std::snprintf(name, sizeof name, "%s/balls_view5_%d_%d_%d_%d_%d_%dHist.csv",
                  folder.path().c_str(), int(c.v[0]), int(c.v[1]), int(c.v[2]), int(c.v[3]),
                  int(c.v[4]), int(c.v[5]));
    ASSERT_TRUE(std::filesystem::exists(name)) << name;
    // Lines that do not start with a digit, such as headings, are skipped. The three numbers are
    // the row count, the sum of the second column and the largest value of the first.
    const std::string sums = tq::test::RunPython(
        R"(
import sys, numpy as np
rows = [l for l in open(sys.argv[1]) if l[:1].isdigit()]
a = np.array([[float(v) for v in l.split(',')[:2]] for l in rows])
print(len(a), int(a[:, 1].sum()), int(a[:, 0].max()))
)",
        {name});
    // Three windows of 4r = 28 pixels each way around each ball, inside the 10-pixel margin.
    int pixels = 0;
    // For a ball at x = 64 the window spans 36 to 92, which is 57 columns; at x = 100 it is cut at
    // 117 and spans 72 to 117, which is 46. Windows are summed ball by ball, so pixels in an
    // overlap count twice.
    for (int b = 0; b < 3; ++b) {
        const int x = int(c.v[2 * b]), y = int(c.v[2 * b + 1]);
        pixels += (std::min(117, x + 28) - std::max(10, x - 28) + 1) *
                  (std::min(117, y + 28) - std::max(10, y - 28) + 1);
    }
    EXPECT_EQ(sums, "256 " + std::to_string(pixels) + " 255\n");
    // Open set the lower limit to 0, so a higher value shows that the automatic range replaced it.
    EXPECT_GT(doc.fWindowMin, 0.0f);
}

TEST_F(BallSearchTest, LostBallsEndTheRunWithAFailureEntry) {
    Open();
    // Projection 10 shows no ball: the background alone.
    std::vector<uint16_t> blank(size_t(scan.width) * scan.height, 50000);
    // All samples are 50000, above the upper display limit of 40000 set in Open, so the projection
    // shows uniform white.
    WriteFixtureImage(written.paths[10], FixtureFormat::Tif16, blank.data(), scan.width,
                      scan.height, 10, 0, 0);
    int done = 0;
    EXPECT_EQ(Run(0, 36, -5, &done), 0);
    // Projections 0 to 9 were completed; the one that failed is not included.
    EXPECT_EQ(done, 10);
    EXPECT_EQ(report, "Failed at view 10: 0 balls found at ");
    EXPECT_EQ(ReadBallEntry(file, 10, 1, 36) + " ", report) << "the file's reader trims the value";
    EXPECT_EQ(Views(), 10) << "the failure entry is not counted";
    EXPECT_EQ(ReadBallEntry(file, 11, 1, 36), "");

    // A full scan of a longer run that misses balls twice writes " Wrong position! ".
    report.clear();
    // The file is started anew by default, so the ten entries of the first run are gone and the
    // view count drops to 0. With no start centres given, projection 10 has to be searched as a
    // whole.
    EXPECT_EQ(Run(10, 5, 0, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ReadBallEntry(file, 10, 1, 36), "Wrong position!");
    EXPECT_EQ(Views(), 0);
}

TEST_F(BallSearchTest, TruncatedProjectionAndStopKeepTheEntriesBefore) {
    Open();
    // The scan was opened before the cut, so the damage is met only when the run reaches
    // projection 20.
    std::filesystem::resize_file(written.paths[20], 100);
    int done = 0;
    Run(0, 36, 0, &done);
    EXPECT_EQ(done, 20);
    EXPECT_EQ(Views(), 20);
    ExpectTruth(19, 0.25f);

    // Stop pressed while projection 5 is shown.
    QTimer stopper;
    // A timer of 0 ms fires whenever the run lets Qt process events. The dialog belongs to the run
    // and is not reachable from here, so it is looked up among the top-level widgets and clicked
    // only while visible.
    QObject::connect(&stopper, &QTimer::timeout, [this] {
        if (doc.iCurImage < 5) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<CSimProgDlg*>(w); progress && progress->isVisible())
                progress->stopButton->click();
    });
    stopper.start(0);
    // Passing false keeps the file of the first run. Entries 0 to 4 are written again, 5 to 19
    // remain, and 20 is still the gap, so the count stays at 20 although done is 5.
    Run(0, 36, 0, &done, false);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(Views(), 20) << "the continued file keeps its entries up to the gap";
    EXPECT_EQ(ReadIniInt(file.c_str(), "Calibration parameters", "Starting view", -1), 0);
}

TEST_F(BallSearchTest, AProjectionOfAnotherSizeEndsTheRun) {
    Open();
    // Eight columns fewer than the other projections, with the same height, is enough to break the
    // match.
    std::vector<uint16_t> narrow(size_t(scan.width - 8) * scan.height, 50000);
    WriteFixtureImage(written.paths[4], FixtureFormat::Tif16, narrow.data(), scan.width - 8,
                      scan.height, 10, 0, 0);
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);  // the document's note on the inconsistent dimension
    int done = 0;
    Run(0, 36, 0, &done);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(Views(), 4);
    EXPECT_EQ(ReadBallEntry(file, 4, 1, 36), "");
}

TEST_F(BallSearchTest, SingleViewReportsWhatItFound) {
    Open();
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    user.AnswerMessageBox(IDOK);
    // One box about projection 3 is expected although the count asked for is 99. Neither start
    // centres nor a done counter are passed, and the checks below expect no position file.
    EXPECT_EQ(doc.FindBallPositions(report, true, 3, 99, size.minPixels, size.maxPixels, false,
                                    nullptr, false, size.radius, nullptr, nullptr, nullptr, 0,
                                    true, 120, &found),
              3);
    EXPECT_FALSE(std::filesystem::exists(file));
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(found.v[i], written.centres[3][i], 0.25f);
    // The same projection is searched with pixel limits of 150 to 300, which no ball is expected
    // to meet, to obtain the failure text.
    EXPECT_EQ(doc.FindBallPositions(report, true, 3, 1, 150, 300, false, nullptr, false,
                                    size.radius, nullptr, nullptr, nullptr, 0, true, 120, &found),
              0);
    // The boxes are indexed below, so a missing one has to end the test here.
    ASSERT_EQ(user.shown().size(), 2u);
    const std::string good = user.shown()[0].text.toStdString();
    EXPECT_EQ(user.shown()[0].caption, "Tarvel");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with this prefix.
    EXPECT_EQ(good.rfind("Three balls are found in projection 3. \n \nValid ball found at (", 0), 0u)
        << good;
    EXPECT_NE(good.find("\nNumber of balls found: 3.  "), std::string::npos);
    const std::string bad = user.shown()[1].text.toStdString();
    EXPECT_EQ(bad.rfind("Failed. 0 balls are found in projection 3. \n\nNo valid ball around (", 0),
              0u)
        << bad;
    EXPECT_EQ(report.rfind("\nBalls found at:    .\nMore detailed info:    \nNo valid ball", 0), 0u)
        << report;
    // The first call filled these centres; a failed search must clear them rather than leave the
    // old ones behind.
    EXPECT_FALSE(found.Known());
}

TEST_F(BallSearchTest, ARunOfOneProjectionFromKnownCentresWritesItsEntryAndSaysSo) {
    Open();
    BallCentres start;
    std::copy(written.centres[7].begin(), written.centres[7].end(), start.v);
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    int done = 0;
    // Unlike the single view, this is an ordinary run with a count of 1: it fills done and writes
    // the file, yet still ends with a message box.
    EXPECT_EQ(doc.FindBallPositions(report, false, 7, 1, size.minPixels, size.maxPixels, false,
                                    nullptr, true, size.radius, &start, nullptr, &done, 0, true,
                                    120, &found),
              3);
    EXPECT_EQ(done, 1);
    ExpectTruth(7, 0.25f);
    EXPECT_EQ(Views(), 1);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text.toStdString(),
              "Three balls are found in projection 7. \n   " + ReadBallEntry(file, 7, 1, 36) +
                  "     ")
        << "the details are the entry text, which the file's reader trims";
}

TEST_F(BallSearchTest, SemAndMicroXrfScans) {
    BallScanFixture sem;
    // Apart from the scanner name and the shorter count, the scan is the default one, so the usual
    // tolerance applies.
    sem.scanner = "Korvane5120 SEM_Orbelle";
    sem.count = 6;
    Open(sem);
    int done = 0;
    Run(0, 6, 0, &done);
    EXPECT_EQ(done, 6);
    for (int p = 0; p < 6; ++p) ExpectTruth(p, 0.25f);
}

TEST_F(BallSearchTest, MicroXrfScanIsSmoothedAndTrackedWeighted) {
    BallScanFixture xrf;
    xrf.microXrf = true;
    xrf.count = 6;
    // More than 100 rows between the balls: the re-centring band of one holds no other.
    xrf.width = 256;
    xrf.height = 512;
    xrf.orbitRadiusPx = 60;
    Open(xrf);
    // The document has to recognise the scan type from the files; otherwise the run below would
    // test the ordinary search.
    ASSERT_EQ(doc.acqInfo.microXrf, 1);
    // Smoothed balls are far larger than a ball's pixel count: the run starts from known centres.
    BallCentres start;
    std::copy(written.centres[0].begin(), written.centres[0].end(), start.v);
    int done = 0;
    Run(0, 6, 0, &done, true, &start);
    EXPECT_EQ(done, 6) << report << tq::test::ReadFileBytes(file);
    // A whole pixel is allowed here, against a quarter in the other scans.
    for (int p = 0; p < 6; ++p) ExpectTruth(p, 1.0f);
}

TEST_F(BallSearchTest, PhantomValuesFromTheFileAndTheSettingsStore) {
    Open();
    // Four different values, so that a mixed-up output shows in the checks below.
    float d12 = 1, d23 = 2, d13 = 3, diameter = 4;
    int first = -1, last = -1;
    EXPECT_FALSE(doc.ReadBallPositions(d12, d23, d13, diameter, first, last));
    const float distances[3] = {100, 200, 300};
    // The distances and the 900 are stored in the file for reading back, while the pixel limits
    // are still those Open derived for 120.
    doc.FindBallPositions(report, false, 0, 2, size.minPixels, size.maxPixels, true, distances,
                          true, size.radius, nullptr, nullptr, nullptr, 0, true, 900, nullptr);
    EXPECT_TRUE(doc.ReadBallPositions(d12, d23, d13, diameter, first, last));
    EXPECT_EQ(d13, 300);
    EXPECT_EQ(diameter, 900);
    EXPECT_EQ(first, 0);

    // The last argument selects the direction: true reads the store, false writes it. This first
    // read needs a store without the value and must leave the numbers from the file untouched,
    // since the next write saves three of them.
    EXPECT_FALSE(doc.BallPositionsRegistry(d12, d23, d13, diameter, true));
    // A half is exact in binary floating point, so the value survives the trip through text and
    // can be compared with EXPECT_EQ.
    d12 = 18000.5f;
    EXPECT_TRUE(doc.BallPositionsRegistry(d12, d23, d13, diameter, false));
    char text[255];
    ReadRegString("Tarvel", "Ball positions", "Ball parameters", "", text, 254);
    EXPECT_STREQ(text, "18000.500000, 200.000000, 300.000000, 900.000000");
    float a = 0, b = 0, c = 0, e = 0;
    EXPECT_TRUE(doc.BallPositionsRegistry(a, b, c, e, true));
    EXPECT_EQ(a, 18000.5f);
    EXPECT_EQ(e, 900);
    // One zero makes the whole set invalid. None of it may be taken over, so a keeps 18000.5
    // instead of becoming 1.
    WriteRegString("Tarvel", "Ball positions", "Ball parameters", "1, 2, 0, 4");
    EXPECT_FALSE(doc.BallPositionsRegistry(a, b, c, e, true));
    EXPECT_EQ(a, 18000.5f);
}

}  // namespace
