// The frame's image-based sorting command over a listmode scan: the panel it shows, the track it
// prepares and the clearing of the dataset.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <filesystem>

#include "display/engine/ImageWindowModel.h"
#include "platform/dialog_codes.h"
#include "document/DocumentPanels.h"
#include "platform/qt/CSimProgDlg.h"
#include "scantools/CGatingDlg.h"
#include "scantools/engine/curve_files.h"
#include "tests/scantools_engine/listmode_scan.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace tq::test {
namespace {

TEST(GatingCommand, ShowsThePreparedPanelAndClosingTheDatasetResetsIt) {
    const ListmodeScan scan(5, 4);
    FrameFixture f;
    ImageWindowModel twoD;
    // The fixture's 2D window is this local model, so the ROI rectangle that the command shows can
    // be read from it directly.
    f.view.windows[ImageWindowId::TwoD] = &twoD;
    CMainFrame& frame = f.Make();
    ASSERT_EQ(f.doc.LoadDataset(scan.Frame(0, 0), -1, 0, 4, 0, 0), 0);
    f.doc.fGatingRoiWidthMm = 1.6f;
    f.doc.fGatingRoiHeightMm = 1.2f;
    // The cast needs the frame's panel to be the real dialog, because the checks below read its
    // fields and child widgets.
    auto* panel = dynamic_cast<CGatingDlg*>(frame.Gating());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));
    EXPECT_TRUE(frame.IsBarVisible(ControlBar::ImageBasedSorting));
    // A reference, not a copy: later checks see the track as the command left it in the document.
    const GatingRoiTrack& t = f.doc.gatingRoiTrack;
    ASSERT_GE(t.nBenchmarks, 2);
    EXPECT_EQ(f.doc.bGatingActive, 1);
    EXPECT_EQ(panel->iCurveState, 1);
    EXPECT_EQ(panel->pRoiTrack, &f.doc.gatingRoiTrack);
    EXPECT_EQ(f.doc.iCurImage, 0);
    // The text joins the current image with the place among the benchmarks: image 0 is the first,
    // so a track with four benchmarks would read "0*(1/4)".
    EXPECT_EQ(panel->findChild<QLineEdit*>("1185")->text(),
              QString::asprintf("0*(1/%d)", t.nBenchmarks));
    EXPECT_EQ(twoD.roi.rcBound.right - twoD.roi.rcBound.left, t.nRoiWidth);

    // Engineering mode brings the panel's engineering controls with it, and takes them away.
    ScriptedUser user;
    // Two answers are queued in advance for the two runs of the engineering command, as nobody is
    // there to close a message box.
    user.AnswerMessageBox(IDOK);
    user.AnswerMessageBox(IDOK);
    QWidget* engineering = panel->findChild<QWidget*>("1054");
    ASSERT_NE(engineering, nullptr);
    // isHidden looks at the widget's own state, whereas isVisible would also be false when a
    // parent is not on screen.
    EXPECT_TRUE(engineering->isHidden());
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_ENGINEERING_MODE));
    EXPECT_FALSE(engineering->isHidden());
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_ENGINEERING_MODE));
    EXPECT_TRUE(engineering->isHidden());

    panel->findChild<QAbstractButton*>("1229")->click();
    // The state must really have left 1 here, otherwise the check after ClearDocument would pass
    // without any reset.
    ASSERT_EQ(panel->iCurveState, 3);
    f.doc.ClearDocument(1, 1, 0);
    EXPECT_EQ(panel->iCurveState, 1);
    EXPECT_TRUE(panel->pRawCurve.empty());
    EXPECT_FALSE(frame.IsBarVisible(ControlBar::ImageBasedSorting));

    // The command toggles: shown again, then hidden, the VOI display follows.
    ASSERT_EQ(f.doc.LoadDataset(scan.Frame(0, 0), -1, 0, 4, 0, 0), 0);
    // ClearDocument has hidden the bar, so the first run shows it and the second hides it.
    // RunCommand returns true both times: it tells that the command ran, not whether the bar is
    // shown.
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));
    EXPECT_EQ(f.doc.bShowVoi, 1);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));
    EXPECT_FALSE(frame.IsBarVisible(ControlBar::ImageBasedSorting));
    EXPECT_EQ(f.doc.bShowVoi, 0);
}

TEST(GatingCommand, TakesTheRoiDescriptionBesideTheScan) {
    const ListmodeScan scan(5, 4);
    FrameFixture f;
    ImageWindowModel twoD;
    f.view.windows[ImageWindowId::TwoD] = &twoD;
    CMainFrame& frame = f.Make();
    ASSERT_EQ(f.doc.LoadDataset(scan.Frame(0, 0), -1, 0, 4, 0, 0), 0);
    f.doc.fGatingRoiWidthMm = 1.6f;
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));
    auto* panel = dynamic_cast<CGatingDlg*>(frame.Gating());
    GatingRoiTrack described = f.doc.gatingRoiTrack;  // the layout, with arrays of its own
    const int32_t n = described.nBenchmarks;
    // Every benchmark is put at (3, 4), values that are easy to recognise when read back, while
    // the steps are copied unchanged. The vectors own the arrays the description points to, so
    // they must live until the file is written.
    std::vector<int32_t> xs(static_cast<size_t>(n), 3), ys(xs.size(), 4);
    std::vector<int32_t> steps(described.pBenchmarkStep, described.pBenchmarkStep + n);
    described.pRoiX = xs.data();
    described.pRoiY = ys.data();
    described.pBenchmarkStep = steps.data();
    described.nRoiWidth = 12;
    described.nRoiHeight = 8;
    // The count 3 passed with this array must match its length; the same three values are expected
    // in pGateDivision at the end.
    const float divisions[3] = {0, 20, 60};
    ASSERT_TRUE(WriteRoiDescFile(scan.fixture.folder + "/lungHeartROI_desc.csv", described, 3,
                                 divisions));
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));  // hidden
    f.doc.ClearDocument(1, 1, 0);
    // Clearing and loading again makes the next run prepare a new track, so the values checked
    // below come from the description file and not from the earlier search.
    ASSERT_EQ(f.doc.LoadDataset(scan.Frame(0, 0), -1, 0, 4, 0, 0), 0);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));
    const GatingRoiTrack& t = f.doc.gatingRoiTrack;
    // The count is settled before n - 1 is used as an index into the new arrays.
    ASSERT_EQ(t.nBenchmarks, n);
    EXPECT_EQ(t.pRoiX[n - 1], 3);
    EXPECT_EQ(t.pRoiY[0], 4);
    EXPECT_EQ(t.nRoiWidth, 12);
    EXPECT_EQ(panel->iRoiType, 1);
    EXPECT_EQ(panel->pGateDivision, (std::vector<float>{0, 20, 60}));
}

// The automatic ROI search of the command runs under its progress window, which handles the
// window's events: "Get Curve" pressed meanwhile waits for the search (a curve from a track still
// being placed, and the panel sent back to the ROI step when the search ends).
TEST(GatingCommand, PanelWaitsForTheRoiSearch) {
    const ListmodeScan scan(5, 4);
    FrameFixture f;
    ImageWindowModel twoD;
    f.view.windows[ImageWindowId::TwoD] = &twoD;
    CMainFrame& frame = f.Make();
    ASSERT_EQ(f.doc.LoadDataset(scan.Frame(0, 0), -1, 0, 4, 0, 0), 0);
    f.doc.fGatingRoiWidthMm = 1.6f;
    auto* panel = dynamic_cast<CGatingDlg*>(frame.Gating());
    auto* getCurve = panel->findChild<QAbstractButton*>("1229");
    // pressed counts the clicks made while the progress window was up, enabled those at which the
    // button would have reacted.
    int pressed = 0, enabled = 0;
    QTimer person;
    // With an interval of 0 the timer fires whenever events are processed, so it also fires inside
    // RunCommand while the progress window handles events. The benchmark condition limits the
    // clicks to the time when a track already exists, and the return allows one click per tick.
    QObject::connect(&person, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CSimProgDlg*>(w) != nullptr && w->isVisible() &&
                f.doc.gatingRoiTrack.nBenchmarks > 0) {
                ++pressed;
                enabled += getCurve->isEnabled() ? 1 : 0;
                getCurve->click();
                return;
            }
    });
    person.start(0);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));
    person.stop();
    // Without a single click during the search, the checks below would hold without testing
    // anything.
    ASSERT_GT(pressed, 0);
    // Qt ignores click() on a disabled button, which is why the clicks leave neither a changed
    // state nor a curve file.
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(panel->iCurveState, 1);
    EXPECT_FALSE(std::filesystem::exists(scan.fixture.folder + "/lungROI_NormalizedCurve.csv"));
    EXPECT_EQ(panel->bBusy.load(), 0);
    EXPECT_TRUE(getCurve->isEnabled());
    // The same button works once the search is over: this click takes the state from 1 to 3.
    getCurve->click();
    EXPECT_EQ(panel->iCurveState, 3);
    EXPECT_TRUE(panel->CurveMode());
}

}  // namespace
}  // namespace tq::test
