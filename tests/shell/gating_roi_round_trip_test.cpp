// The gating ROI shown in the 2D window and stored back from it gives the track unchanged.
#include <gtest/gtest.h>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "scantools/engine/gating_layout.h"
#include "shell/engine/gating_roi.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

TEST(GatingRoiRoundTrip, ShowThenStoreKeepsTheTrack) {
    tq::test::RecordingFrame frame;
    ImageWindowModel twoD;
    frame.view.windows[ImageWindowId::TwoD] = &twoD;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    GatingRoiTrack& t = doc.gatingRoiTrack;
    ASSERT_TRUE(AllocateGatingRoiTrack(t, 2));
    t.pBenchmarkStep[1] = 9;
    t.pRoiX[1] = 11;
    t.pRoiY[1] = 3;  // near the top of a 40-row projection
    t.nProjWidth = 50;
    t.nProjHeight = 40;
    t.nRoiWidth = 12;
    t.nRoiHeight = 9;
    doc.iViewMode = 1;
    doc.bGatingActive = doc.bShowVoi = 1;
    doc.iCurImage = 9;
    doc.ShowGatingRoi(false);
    ASSERT_TRUE(StoreGatingRoi(t, 9, twoD.roi.rcBound));
    EXPECT_EQ(t.pRoiX[1], 11);
    EXPECT_EQ(t.pRoiY[1], 3);
    EXPECT_EQ(t.nRoiWidth, 12);
    EXPECT_EQ(t.nRoiHeight, 9);
    EXPECT_FALSE(StoreGatingRoi(t, 5, twoD.roi.rcBound));  // not a benchmark step
}

}  // namespace
