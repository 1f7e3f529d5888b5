// The frame's image-based sorting command over a listmode scan: the panel it shows, the track it
// prepares and the clearing of the dataset.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "display/engine/ImageWindowModel.h"
#include "document/DocumentPanels.h"
#include "scantools/CGatingDlg.h"
#include "tests/scantools_engine/listmode_scan.h"
#include "tests/shell/frame_fixture.h"

namespace tq::test {
namespace {

TEST(GatingCommand, ShowsThePreparedPanelAndClosingTheDatasetResetsIt) {
    const ListmodeScan scan(5, 4);
    FrameFixture f;
    ImageWindowModel twoD;
    f.view.windows[ImageWindowId::TwoD] = &twoD;
    CMainFrame& frame = f.Make();
    ASSERT_EQ(f.doc.LoadDataset(scan.Frame(0, 0), -1, 0, 4, 0, 0), 0);
    f.doc.fGatingRoiWidthMm = 1.6f;
    f.doc.fGatingRoiHeightMm = 1.2f;
    auto* panel = dynamic_cast<CGatingDlg*>(frame.Gating());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));
    EXPECT_TRUE(frame.IsBarVisible(ControlBar::ImageBasedSorting));
    const GatingRoiTrack& t = f.doc.gatingRoiTrack;
    ASSERT_GE(t.nBenchmarks, 2);
    EXPECT_EQ(f.doc.bGatingActive, 1);
    EXPECT_EQ(panel->iCurveState, 1);
    EXPECT_EQ(panel->pRoiTrack, &f.doc.gatingRoiTrack);
    EXPECT_EQ(f.doc.iCurImage, 0);
    EXPECT_EQ(panel->findChild<QLineEdit*>("1185")->text(),
              QString::asprintf("0*(1/%d)", t.nBenchmarks));
    EXPECT_EQ(twoD.roi.rcBound.right - twoD.roi.rcBound.left, t.nRoiWidth);

    panel->findChild<QAbstractButton*>("1229")->click();
    ASSERT_EQ(panel->iCurveState, 3);
    f.doc.ClearDocument(1, 1, 0);
    EXPECT_EQ(panel->iCurveState, 1);
    EXPECT_TRUE(panel->pRawCurve.empty());
    EXPECT_FALSE(frame.IsBarVisible(ControlBar::ImageBasedSorting));

    // The command toggles: shown again, then hidden, the VOI display follows.
    ASSERT_EQ(f.doc.LoadDataset(scan.Frame(0, 0), -1, 0, 4, 0, 0), 0);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));
    EXPECT_EQ(f.doc.bShowVoi, 1);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));
    EXPECT_FALSE(frame.IsBarVisible(ControlBar::ImageBasedSorting));
    EXPECT_EQ(f.doc.bShowVoi, 0);
}

}  // namespace
}  // namespace tq::test
