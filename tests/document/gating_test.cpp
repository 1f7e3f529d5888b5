// The document's gating members: the ROI shown in the 2D window, the automatic placement over a
// listmode scan, the gating preferences through the document and the sort under its progress
// window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "core/settings.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "platform/qt/CSimProgDlg.h"
#include "scantools/engine/gating_layout.h"
#include "tests/scantools_engine/listmode_scan.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

using tq::test::CallLog;
using tq::test::ListmodeScan;

// Builds a track by hand with benchmarks at steps 0, 10 and 20, and sets the document so that its
// ROI is shown: 2D viewing, gating active, VOI display on.
void SetTrack(CTarvelDoc& doc, int shape) {
    GatingRoiTrack& t = doc.gatingRoiTrack;
    // The arrays filled below exist only after this call. A failed assertion leaves this helper,
    // not the test that called it.
    ASSERT_TRUE(AllocateGatingRoiTrack(t, 3));
    const int32_t steps[3] = {0, 10, 20}, xs[3] = {5, 15, 25}, ys[3] = {7, 7, 17};
    for (int i = 0; i < 3; ++i) {
        t.pBenchmarkStep[i] = steps[i];
        t.pRoiX[i] = xs[i];
        t.pRoiY[i] = ys[i];
    }
    // The last benchmark, 20, is thereby also the last step.
    t.nSteps = 21;
    t.nFramesPerStep = 4;
    t.nProjWidth = 64;
    t.nProjHeight = 48;
    t.nRoiWidth = 10;
    t.nRoiHeight = 8;
    t.iRoiShape = shape;
    doc.iViewMode = 1;
    doc.nBins = 4;
    doc.bGatingActive = 1;
    doc.bShowVoi = 1;
}

TEST(DocumentGating, ShowGatingRoiPutsTheStepsRoiIntoTheTwoDWindow) {
    tq::test::RecordingFrame frame;
    ImageWindowModel twoD;
    frame.view.windows[ImageWindowId::TwoD] = &twoD;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    SetTrack(doc, 0);
    // Between benchmarks the corner is interpolated: step 5 lies halfway from x 5 to 15 and gives
    // 10, and the ROI of 10 by 8 then ends at 20 and 15. Step 15 gives 20 and 12. The ROI can be
    // edited on a benchmark outside the curve step, and a sign of -1 hides it.
    struct Case {
        int32_t step, showVoi;
        bool curveMode;
        RECT place;
        int32_t sign, editable;
    } cases[] = {
        {10, 1, false, {15, 7, 25, 15}, 1, 1},    // a benchmark
        {5, 1, false, {10, 7, 20, 15}, 1, 0},     // between benchmarks
        {10, 1, true, {15, 7, 25, 15}, 1, 0},     // in the curve-analysis step
        {15, 0, false, {20, 12, 30, 20}, -1, 0},  // VOI display off
    };
    for (const Case& c : cases) {
        doc.iCurImage = c.step;
        doc.bShowVoi = c.showVoi;
        frame.gating.curveMode = c.curveMode;
        frame.log.clear();
        // A redraw is asked for in the step 5 case, which is why that log alone begins with
        // RedrawWindow.
        doc.ShowGatingRoi(c.step == 5);
        const RECT& r = twoD.roi.rcBound;
        EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int32_t>{c.place.left, c.place.top, c.place.right, c.place.bottom}))
            << c.step;
        EXPECT_EQ(twoD.roi.iSign, c.sign) << c.step;
        EXPECT_EQ(twoD.roi.bEditable, c.editable) << c.step;
        EXPECT_EQ(twoD.roi.szImage.cx, 64);
        EXPECT_EQ(twoD.roi.szImage.cy, 48);
        EXPECT_EQ(twoD.roi.bHollow, 1);
        EXPECT_EQ(twoD.roi.nShape, 1);
        EXPECT_EQ(frame.log, c.step == 5 ? (CallLog{"RedrawWindow(3)", "ShowRoiStatus(-1)"})
                                         : (CallLog{"ShowRoiStatus(-1)"}));
    }
    doc.gatingRoiTrack.iRoiShape = 1;
    doc.ShowGatingRoi(false);
    // The window's shape number is one above the track's: 0 became 1 in the loop, and 1 becomes 2
    // here.
    EXPECT_EQ(twoD.roi.nShape, 2);

    // Nothing while gating is off or outside 2D viewing.
    frame.log.clear();
    // Takes away one condition at a time, gating first and then 2D viewing, with a redraw
    // requested both times.
    doc.bGatingActive = 0;
    doc.ShowGatingRoi(true);
    doc.bGatingActive = 1;
    doc.iViewMode = 2;
    doc.ShowGatingRoi(true);
    EXPECT_TRUE(frame.log.empty());
}

// A document showing a frame of the scan, as the image-based sorting command finds it.
void OpenScan(CTarvelDoc& doc, const ListmodeScan& scan, float pixelSizeUm) {
    doc.strFilePath = scan.Frame(0, 0);
    doc.nIndexLength = 4;
    doc.acqInfo.rotationStep = scan.fixture.rotationStep;
    doc.dsInfo.iTotalSeq = scan.fixture.count;
    doc.nBins = static_cast<uint16_t>(scan.fixture.listmodeFrames);
    doc.fImagePixelSizeX = pixelSizeUm;
    doc.nCurImageWidth = scan.fixture.width;
    doc.nCurImageHeight = scan.fixture.height;
}

TEST(DocumentGating, ConfigureLaysOutWithoutReadingAndSizesTheRoi) {
    const ListmodeScan scan(36, 12);
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    OpenScan(doc, scan, 50);
    doc.SetFrame(&frame);
    // Layout only reads nothing: the frames may be gone.
    for (const std::string& path : scan.paths) std::filesystem::remove(path);
    // Starts at -1, so the 0 checked below must have been written by the call.
    int32_t interrupted = -1;
    // At 5 degrees a step, 40 degrees are 8 steps: 0, 8, 16, 24 and 32, with the last step, 35,
    // added to make six. The zero sizes make the document's own ROI size apply.
    ASSERT_EQ(doc.ConfigureGatingRoi(nullptr, 40, 0, 0, false, &interrupted), 6);
    // A reference to the document's record, so it shows the result of each later configuration
    // too.
    const GatingRoiTrack& t = doc.gatingRoiTrack;
    EXPECT_EQ(interrupted, 0);
    EXPECT_EQ(t.iIntervalLevel, 2);
    EXPECT_EQ(t.nRoiWidth, 400);
    EXPECT_EQ(t.nRoiHeight, 300);
    EXPECT_EQ(t.nSteps, 36);
    EXPECT_EQ(t.nFramesPerStep, 12);
    EXPECT_EQ(t.pBenchmarkStep[5], 35);
    for (int i = 0; i < 6; ++i) {
        // The ROI is centred on the 64 by 64 picture even when it is larger, so its corner may be
        // negative, here -168 and -118.
        EXPECT_EQ(t.pRoiX[i], 32 - 200);
        EXPECT_EQ(t.pRoiY[i], 32 - 150);
    }
    EXPECT_EQ(frame.log, (CallLog{"UpdateStepDisplay(0, 0, 0)", "UpdateStepDisplay(1, 0, 0)"}));

    EXPECT_EQ(doc.ConfigureGatingRoi(nullptr, 22.5f, 0, 0, false, nullptr),
              GatingBenchmarkCount(36, 5, 22.5f));
    EXPECT_EQ(t.iIntervalLevel, 0);
    doc.fGatingRoiWidthMm = 3.3f;  // 66 pixels: down to a multiple of 4
    doc.ConfigureGatingRoi(nullptr, 45, 0, 0, false, nullptr);
    EXPECT_EQ(t.nRoiWidth, 64);
    EXPECT_EQ(t.nRoiHeight, 48);
    // An interval finer than the 5 degree scan step gives no benchmarks, and the track of the call
    // before is released.
    EXPECT_EQ(doc.ConfigureGatingRoi(nullptr, 0.5f, 0, 0, false, nullptr), 0);
    EXPECT_EQ(t.nBenchmarks, 0);
    EXPECT_EQ(t.pRoiX, nullptr);
}

TEST(DocumentGating, ConfigureFindsTheBreathingDiscAndStopsWhenAskedTo) {
    const ListmodeScan scan(36, 6);
    CTarvelDoc doc;
    OpenScan(doc, scan, 125);  // 2 mm x 1.5 mm: 16 x 12 pixels
    // 45 degrees are 9 steps, which gives 0, 9, 18, 27 and the last step 35.
    ASSERT_EQ(doc.ConfigureGatingRoi(nullptr, 45, 2.0f, 1.5f, false, nullptr), 5);
    const GatingRoiTrack& t = doc.gatingRoiTrack;
    ASSERT_EQ(t.nRoiWidth, 16);
    ASSERT_EQ(t.nRoiHeight, 12);
    const ListmodeDisc disc = ListmodeDiscOf(64, 64);
    for (int u = 0; u < t.nBenchmarks; ++u) {
        // The track stores the upper left corner; half of 16 by 12 is added to compare centres,
        // with 3 pixels allowed.
        EXPECT_NEAR(t.pRoiX[u] + 8, disc.column, 3) << u;
        EXPECT_NEAR(t.pRoiY[u] + 6, disc.row, 3) << u;
    }

    // Stop pressed as the progress window opens: every benchmark stays centred.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<CSimProgDlg*>(w)) window->OnBnClickedCancel();
    });
    int32_t interrupted = 0;
    // The full count is returned even after a stop; the interruption shows in the separate flag.
    ASSERT_EQ(doc.ConfigureGatingRoi(nullptr, 45, 2.0f, 1.5f, true, &interrupted), 5);
    EXPECT_EQ(interrupted, 1);
    for (int u = 0; u < t.nBenchmarks; ++u) {
        // Centred means 32 - 8 = 24 and 32 - 6 = 26.
        EXPECT_EQ(t.pRoiX[u], 24);
        EXPECT_EQ(t.pRoiY[u], 26);
    }
}

TEST(DocumentGating, PreferencesAndTheFreedTrack) {
    // Must be written before the document is constructed, since its constructor reads the
    // preferences.
    WriteRegInt("Tarvel", "Preferences", "Gating ROI Shape", 1);
    WriteRegInt("Tarvel", "Preferences", "Gating Number Of Gates", 3);
    WriteRegString("Tarvel", "Preferences", "Gating Gate Division", "0 10 20");
    CTarvelDoc doc;
    EXPECT_EQ(doc.iGatingRoiShape, 1);
    EXPECT_EQ(doc.gatingRoiTrack.iRoiShape, 1);
    EXPECT_EQ(doc.nGatingGates, 3);
    EXPECT_FLOAT_EQ(doc.fGatingGateDivision[2], 20);
    doc.nGatingGates = 2;
    doc.SaveGatingPreferences(nullptr);
    EXPECT_EQ(ReadRegInt("Tarvel", "Preferences", "Gating Number Of Gates", 0), 2);

    SetTrack(doc, 1);
    doc.FreeGatingRoiTrack();
    EXPECT_EQ(doc.gatingRoiTrack.nBenchmarks, 0);
    EXPECT_EQ(doc.gatingRoiTrack.iRoiShape, 0);  // the whole record
}

TEST(DocumentGating, SortUnderItsProgressWindowStops) {
    const ListmodeScan scan(4, 3, 4, 4, 16);
    // One level for each of the 4 * 3 = 12 frames of the scan.
    std::vector<float> levels(12, 50);
    const uint8_t included[2] = {1, 1};
    const std::string out = scan.dir.file("out");
    // The sorter is given a path prefix inside this folder, so the folder is made first.
    std::filesystem::create_directories(out);
    CTarvelDoc doc;
    std::string message;
    int32_t empty = -1;
    EXPECT_EQ(doc.SortListmodeImageBased(message, scan.Frame(0, 0), out + "/lung", levels.data(), 2,
                                         included, nullptr, 4, 3, 4, 4, 4, false, &empty, false),
              4);
    EXPECT_EQ(empty, 0);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<CSimProgDlg*>(w)) window->OnBnClickedCancel();
    });
    // The same sort with its progress window: a stop is told apart from the full result, 4, by a
    // return value one higher.
    EXPECT_EQ(doc.SortListmodeImageBased(message, scan.Frame(0, 0), out + "/lung", levels.data(), 2,
                                         included, nullptr, 4, 3, 4, 4, 4, true, &empty, false),
              4 + 1);
}

}  // namespace

namespace {

TEST(DocumentGating, ConfigureOnAnOpenedListmodeScanShowsEachBenchmark) {
    const ListmodeScan scan(36, 6);
    tq::test::RecordingFrame frame;
    ImageWindowModel twoD;
    frame.view.windows[ImageWindowId::TwoD] = &twoD;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    ASSERT_EQ(doc.LoadDataset(scan.Frame(0, 0), -1, 0, 4, 0, 0), 0);
    ASSERT_EQ(doc.iViewMode, 1);
    EXPECT_EQ(doc.nBins, 6);
    // Copied first because the check takes its arguments by reference, and a reference cannot bind
    // to a field of a packed record.
    const int32_t steps = doc.dsInfo.iTotalSeq;  // a packed record
    EXPECT_EQ(steps, 36);
    // Both switches are needed for the ROI to appear; gating is turned on after the dataset is
    // open.
    doc.bGatingActive = doc.bShowVoi = 1;
    doc.fImagePixelSizeX = 125;  // 2 mm x 1.5 mm: 16 x 12 pixels
    // Forgets the calls made while the dataset was loading, so the projections listed below come
    // from the configuration.
    frame.log.clear();
    ASSERT_EQ(doc.ConfigureGatingRoi(nullptr, 45, 2.0f, 1.5f, false, nullptr), 5);
    const GatingRoiTrack& t = doc.gatingRoiTrack;
    EXPECT_FLOAT_EQ(t.fScanStepDeg, 5);
    EXPECT_EQ(t.nProjWidth, 64);
    std::vector<std::string> shown;
    for (const std::string& call : frame.log)
        if (call.rfind("SetCurrentProjection", 0) == 0) shown.push_back(call);
    // The benchmarks are shown in order, one projection each, and the last one, 35, stays as the
    // current image.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"SetCurrentProjection(0)", "SetCurrentProjection(9)",
                                        "SetCurrentProjection(18)", "SetCurrentProjection(27)",
                                        "SetCurrentProjection(35)"}));
    EXPECT_EQ(doc.iCurImage, 35);
    // The last benchmark's ROI is in the 2D window, editable there.
    const RECT place = twoD.roi.rcBound;  // a packed record
    EXPECT_EQ(place.left, t.pRoiX[4]);
    EXPECT_EQ(place.top, t.pRoiY[4]);
    // Editable because the image left on display is itself a benchmark.
    EXPECT_EQ(twoD.roi.bEditable, 1);
}

}  // namespace
