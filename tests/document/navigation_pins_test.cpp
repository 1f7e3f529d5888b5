// Navigation rules each shown by one case: the VOI boxes' active ranges, the bin in the link
// record, the distance's z step, the empty display window and the pose after a bin that cannot
// come into memory.
#include "tests/document/navigation_fixture.h"

namespace {

using tq::test::CallText;

class NavigationPinsTest : public tq::test::NavigationFixture {};

// Each window's box is active only while the cursor lies strictly between the other windows'
// box edges: on an edge it is inactive.
TEST_F(NavigationPinsTest, VoiBoxesAreActiveOnlyStrictlyBetweenTheOtherBoxEdges) {
    LoadInMemory();
    doc.bShowVoi = 1;
    windows[0].roi.rcBound = RECT{10, 5, 20, 15};  // x 10..20, rows 5..15 from the top
    windows[2].roi.rcBound = RECT{4, 0, 12, 28};   // z 4..12
    // The coronal box's y range is kH - 15 - 1 = 13 .. kH - 5 - 1 = 23, rows from the bottom.
    const struct {
        int x, y, z;
        int sign;
    } cases[] = {{10, 13, 4, -1}, {11, 14, 5, 1}, {20, 23, 12, -1}, {19, 22, 11, 1}};
    for (const auto& c : cases) {
        ASSERT_EQ(doc.NavigateTo(c.x, c.y, c.z, 0, 255, 0), 1);
        EXPECT_EQ(windows[0].roi.iSign, c.sign) << c.z;
        EXPECT_EQ(windows[1].roi.iSign, c.sign) << c.y;
        EXPECT_EQ(windows[2].roi.iSign, c.sign) << c.x;
    }
}

TEST_F(NavigationPinsTest, TheLinkRecordCarriesTheNavigationsBin) {
    LoadInPages();
    doc.nBins = 2;
    doc.pMemMgrBins.reset(new MemManager[1]);
    ASSERT_TRUE(tq::test::FillPages(doc.pMemMgrBins[0], kW, kH, kS, 2, folder.path().string()));
    doc.bLinkActive = 1;
    doc.linkState.sessionCode = 101;
    doc.linkState.sourceWidth = 2;
    ASSERT_EQ(doc.NavigateTo(1, 2, 3, 0, 1, 1), 1);
    EXPECT_EQ(doc.linkState.bin, 1);
    ASSERT_EQ(doc.NavigateTo(2, 2, 3, 0, 255, 1), 1);  // 255 keeps the current bin
    EXPECT_EQ(doc.linkState.bin, 1);
    ASSERT_EQ(doc.NavigateTo(3, 2, 3, 0, 0, 1), 1);
    EXPECT_EQ(doc.linkState.bin, 0);
}

// Sequence numbers step by iSeqStep: the z term of the squared distance is divided by its square.
TEST_F(NavigationPinsTest, TheDistancesZTermIsDividedByTheStepSquared) {
    LoadInMemory();
    doc.fPixelSizeX = doc.fPixelSizeY = 1;
    doc.fPixelSizeZ = 10;
    const struct {
        int step;
        const char* text;
    } cases[] = {{1, "(0,0,0)->(0,0,3): 30.000um"}, {2, "(0,0,0)->(0,0,6): 30.000um"}};
    for (const auto& c : cases) {
        doc.iSeqStep = c.step;
        doc.distPoints = {DistPoint{0, 0, 0, 0}};
        doc.iUpdateMask = 7;
        frame.log.clear();
        ASSERT_EQ(doc.NavigateTo(0, 0, 3, 0, 255, 0), 1);
        EXPECT_TRUE(Logged(CallText("SetPaneText", 2, c.text, 0))) << c.text;
    }
}

// A display window whose low is not below its high is widened to the samples' top value.
TEST_F(NavigationPinsTest, AnEmptyDisplayWindowIsWidenedToTheTopValue) {
    for (int bytes : {2, 1}) {  // the pages first: a volume in memory is cut from wherever it is
        SCOPED_TRACE(bytes);
        if (bytes == 2)
            LoadInPages();
        else
            LoadInMemory();
        doc.fWindowMin = doc.fWindowMax = 100;
        doc.iUpdateMask = 7;
        ASSERT_EQ(doc.NavigateTo(1, 2, 3, 0, 255, 0), 1);
        for (const CImageWinEx& window : windows) {
            EXPECT_EQ(window.wWindowLow, 100);
            EXPECT_EQ(window.wWindowHigh, bytes == 1 ? 255 : 65535);
        }
    }
}

TEST_F(NavigationPinsTest, ABinThatCannotComeIntoMemoryResetsTheViewPose) {
    LoadInMemory();
    doc.nBins = 2;
    doc.pMemMgrBins.reset(new MemManager[1]);  // the second bin has no pages
    doc.poseView.SetEulerAngles(30, 0, 0);
    ASSERT_EQ(doc.NavigateTo(1, 2, 3, 0, 1, 0), 1);
    EXPECT_FLOAT_EQ(doc.poseView.rotation.w, 1.0f);
    EXPECT_FLOAT_EQ(doc.poseView.axis0.x, 1.0f);
    EXPECT_EQ(doc.iCurBin, 1);
}

}  // namespace
