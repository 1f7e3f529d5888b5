/*
 * Drives one document through calls that change or read its navigation state, then checks three
 * places: the document's own fields, the pixels and images in the windows, and the frame's log of
 * calls. The fixture supplies an 8-bit volume in memory or 16-bit pages. Two habits recur. The log
 * is cleared before a step whose entries matter, so that an older entry cannot satisfy Logged. The
 * update mask is set to 7 where a position is asked for twice, since NavigateTo returns 0 when
 * nothing has changed.
 */
#include <cmath>

#include "tests/document/navigation_fixture.h"

namespace {

using tq::test::CallText;

class NavigationStateTest : public tq::test::NavigationFixture {};

TEST_F(NavigationStateTest, LinkRecordGoesToPeersOnlyWithASessionAndAnImage) {
    LoadInMemory();
    doc.bLinkActive = 1;
    // The first case meets both conditions; the others lower one value by one each, the session to
    // 100 or the width to 1, so each condition is seen to block the record alone.
    const struct {
        int32_t session;
        uint16_t width;
        bool sent;
    } cases[] = {{101, 2, true}, {100, 2, false}, {101, 1, false}};
    int x = 1;
    for (const auto& c : cases) {
        doc.linkState.sessionCode = c.session;
        doc.linkState.sourceWidth = c.width;
        // No case navigates to x 0 (they use 2, 3 and 4), so 0 afterwards means that the record
        // was not filled.
        doc.linkState.x = 0;
        frame.log.clear();
        ASSERT_EQ(doc.NavigateTo(++x, 3, 4, 0, 255, 1), 1);
        EXPECT_EQ(Logged("BroadcastLinkState()"), c.sent) << c.session << " " << c.width;
        EXPECT_EQ(doc.linkState.x, c.sent ? x : 0);
    }
    doc.linkState.sessionCode = 101;
    doc.linkState.sourceWidth = 2;
    doc.poseView.SetEulerAngles(30, 0, 0);
    // The last argument is 0 here and was 1 in the loop, yet the record is filled: z becomes 3,
    // where the sent case had asked for 4. The axes come from the turned pose.
    ASSERT_EQ(doc.NavigateTo(1, 2, 3, 0, 255, 0), 1);
    EXPECT_FLOAT_EQ(doc.linkState.axis0[0], doc.poseView.axis0.x);
    EXPECT_FLOAT_EQ(doc.linkState.axis1[1], doc.poseView.axis1.y);
    EXPECT_EQ(doc.linkState.axesPresent, 1.0f);
    EXPECT_EQ(doc.linkState.z, 3);
}

TEST_F(NavigationStateTest, DistanceToTheFirstPointInMicrometresUpToAThousandThenMillimetres) {
    LoadInMemory();
    // No distance point has been stored yet, so this move shows the ROI status.
    ASSERT_EQ(doc.NavigateTo(1, 1, 1, 0, 255, 0), 1);
    EXPECT_TRUE(Logged("ShowRoiStatus(-1)"));
    doc.fPixelSizeX = doc.fPixelSizeY = doc.fPixelSizeZ = 1;
    doc.iSeqStep = 1;
    // The x step is 10 pixels: 10 x 100.05 = 1000.5 um passes the thousand and is shown in mm,
    // while 10 x 50 = 500 um stays in um.
    const struct {
        float pixel;
        const char* text;
    } cases[] = {{100.05f, "(0,0,0)->(10,1,0): 1.000mm"}, {50.0f, "(0,0,0)->(10,1,0): 500.000um"}};
    for (const auto& c : cases) {
        doc.distPoints = {DistPoint{0, 0, 0, 0}};
        doc.fPixelSizeX = c.pixel;
        // With a y pixel size of 0 the one-row step in y adds nothing, so x alone makes the
        // length, though the text still names y as 1.
        doc.fPixelSizeY = 0;
        frame.log.clear();
        // Both cases ask for the same position; without the mask the second would be refused as
        // nothing to do.
        doc.iUpdateMask = 7;
        ASSERT_EQ(doc.NavigateTo(10, 1, 0, 0, 255, 0), 1);
        EXPECT_TRUE(Logged(CallText("SetPaneText", 2, c.text, 0))) << c.text;
    }
}

TEST_F(NavigationStateTest, AnimationStepsBackAndForthOrWrapsAndBinsNeedTwo) {
    LoadInMemory();
    doc.nVolSlices = 10;
    // The cyclic value is also the direction. With ten slices, 1 at index 9 turns round to 8 and
    // becomes -1, and -1 at index 0 turns to 1. A value of 0 wraps from 9 to 0 and stays 0.
    const struct {
        int cyclic, index, next, cyclicAfter;
    } cases[] = {{1, 9, 8, -1}, {-1, 0, 1, 1}, {0, 9, 0, 0}, {1, 4, 5, 1}};
    for (const auto& c : cases) {
        doc.bAnimationCyclic = c.cyclic;
        doc.iCurZ = c.index;
        doc.AnimationStep(0, 1, 0, 0);
        EXPECT_EQ(doc.iCurZ, c.next) << c.cyclic << " " << c.index;
        EXPECT_EQ(doc.bAnimationCyclic, c.cyclicAfter);
    }
    // A last argument of 1 goes to index 0 from wherever the animation stands, here 5.
    doc.AnimationStep(0, 1, 0, 1);
    EXPECT_EQ(doc.iCurZ, 0) << "reset";
    // Cleared first, so that a stop raised by the refused bin step would show.
    doc.bStopWorkers.store(0);
    doc.AnimationStep(3, 1, 0, 0);
    EXPECT_EQ(doc.bStopWorkers.load(), 0) << "one bin: nothing happens";
    doc.bBusy.store(1);
    doc.iCurZ = 3;
    doc.AnimationStep(0, 1, 0, 0);
    EXPECT_EQ(doc.iCurZ, 3) << "dropped while busy";
}

// The y and z starts and extents are fixed; the x start and width are what the test follows
// through the scaling.
VoiRecord Voi(int x, int width) {
    VoiRecord record{};
    record.xStart = x;
    record.nWidth = width;
    record.yStart = record.zStart = 2;
    record.nHeight = record.nSlices = 4;
    return record;
}

TEST_F(NavigationStateTest, ClearingKeepsVoisForTheSameDatasetScaledToNewFactors) {
    // The VOIs are stored at down-sampling 2. Reopening at 2 leaves x 10 and width 6 alone;
    // reopening at 1 multiplies them by 2 / 1, giving 20 and 12.
    for (int factor : {1, 2}) {
        SCOPED_TRACE(factor);
        LoadInMemory();
        doc.strFilePath = "/data/scan_0001.bmp";
        // The list holds a raw array, and the first round's VOIs survive ClearDocument, so they
        // must be freed before the assignment below overwrites the pointer.
        delete[] doc.voiList.pVoi;
        doc.voiList = VoiList{};
        doc.voiList.iDownX = doc.voiList.iDownY = doc.voiList.iDownZ = 2;
        doc.voiList.nGlobalWidth = doc.voiList.nGlobalHeight = doc.voiList.nGlobalSlices = 100;
        doc.voiList.nCurWidth = doc.voiList.nCurHeight = doc.voiList.nCurSlices = 50;
        doc.voiList.fPixelX = doc.voiList.fPixelY = doc.voiList.fPixelZ = 10.0f;
        // Allocated with new[] to match the delete[] above.
        doc.voiList.pVoi = new VoiRecord[1]{Voi(10, 6)};
        doc.voiList.nVoi = doc.voiList.nCapacity = 1;
        doc.iResizeX = doc.iResizeY = doc.iResizeZ = factor == 1 ? 2 : 1;
        doc.ClearDocument(1, 1, 1);
        ASSERT_EQ(doc.voiList.nVoi, 1);
        EXPECT_EQ(doc.voiList.pVoi[0].xStart, factor == 1 ? 10 : 20);
        EXPECT_EQ(doc.voiList.pVoi[0].nWidth, factor == 1 ? 6 : 12);
        EXPECT_EQ(doc.bShowVoi, 1);
        EXPECT_EQ(doc.strFilePath, "/data/scan_0001.bmp");
        EXPECT_EQ(doc.pImg3D, nullptr);
        EXPECT_EQ(doc.bVolumeLoaded, 0);
    }
    frame.log.clear();
    // With 0 as the third argument nothing is carried over: the VOIs and the path go, and fields
    // return to their unset values, which are not all zero (step 1, pixel size -1).
    doc.ClearDocument(1, 1, 0);
    EXPECT_NE(std::find(frame.log.begin(), frame.log.end(), "ResetImageWindow()"), frame.log.end());
    EXPECT_EQ(doc.voiList.nVoi, 0);
    EXPECT_EQ(doc.voiList.pVoi, nullptr);
    EXPECT_EQ(doc.bShowVoi, 0);
    EXPECT_EQ(doc.strFilePath, "");
    EXPECT_EQ(doc.dsInfo.iSeqStep, 1);
    EXPECT_EQ(doc.fPixelSizeX, -1);
    EXPECT_EQ(doc.bGatingLockRange, 1);
}

TEST_F(NavigationStateTest, OpenDocumentIsRefusedWhileBusyElseHandedToTheFrame) {
    const std::string path = folder.file("scan_0007.bmp");
    // One byte is enough: the document accepts an existing file without decoding it, and leaves
    // reading to the frame.
    tq::test::WriteFileBytes(path, "x");
    doc.strFilePath = "/kept";
    doc.bBusy.store(1);
    EXPECT_EQ(doc.OnOpenDocument(path), 0);
    EXPECT_EQ(doc.strFilePath, "/kept");
    EXPECT_TRUE(frame.log.empty());
    doc.bBusy.store(0);
    EXPECT_EQ(doc.OnOpenDocument(folder.file("missing_0001.bmp")), 0);
    EXPECT_EQ(doc.OnOpenDocument(path), 1);
    // The new path travels in the OpenDataset call; the document's own path is left empty.
    EXPECT_EQ(doc.strFilePath, "");
    EXPECT_TRUE(Logged("Clear2DRegistration(1)"));
    EXPECT_TRUE(Logged(CallText("OpenDataset", path, 4)));
}

TEST_F(NavigationStateTest, DisplayRangeStoresTheClampedWindowAndColoursKeepWhatIsNotGiven) {
    LoadInPages();
    doc.SetDisplayRange(10, 10.5f, 1);
    EXPECT_EQ(doc.fWindowMax, 0) << "a window of 0.5 or less changes nothing";
    // The samples are 16-bit, so -5 and 70000 are clamped to 0 and 65535.
    doc.SetDisplayRange(-5, 70000, 1);
    EXPECT_EQ(doc.fWindowMin, 0);
    EXPECT_EQ(doc.fWindowMax, 65535);
    EXPECT_STREQ(doc.annotSettings.szBarHigh, "") << "no annotation shown: labels untouched";
    doc.annotSettings.nPaneMode = 1;
    doc.SetDisplayRange(100, 200, 1);
    std::string low, high, low2, high2;
    ASSERT_TRUE(doc.FormatUnitRange(low, high, low2, high2, 1));
    EXPECT_EQ(doc.annotSettings.szBarHigh, high);
    EXPECT_NE(high, "");
    doc.iColorScheme = 3;
    doc.iGammaPercent = 40;
    // Negative arguments mean "not given", so the stored scheme and gamma remain.
    doc.SetSlicePositions(-10, -1, -1, -1);
    EXPECT_EQ(doc.iColorScheme, 3);
    EXPECT_EQ(doc.iGammaPercent, 40);
    doc.SetSlicePositions(5, 10, 200, 100);
    EXPECT_EQ(doc.iColorScheme, 5);
    EXPECT_EQ(windows[1].dib.GetScheme(), 5);
    EXPECT_EQ(doc.iGammaPercent, 40) << "a gamma of 100 is not stored";
    EXPECT_EQ(doc.iSchemeLow, 10);
    EXPECT_EQ(doc.iSchemeHigh, 200);
    EXPECT_EQ(doc.WaitWhileBusy(0, 0), 1);
    // No thread stands behind this flag, so the test has to lower it again itself.
    doc.bWorkerBusy.store(1);
    EXPECT_EQ(doc.WaitWhileBusy(0, 0), 0);
    doc.bWorkerBusy.store(0);
}

}  // namespace

namespace {

TEST_F(NavigationStateTest,
       SixteenBitPagesShownFromMemoryAsEightBitsGetEightBitWindowsAndNewPlanes) {
    LoadInPages();
    ASSERT_EQ(doc.NavigateTo(4, 5, 6, 0, 255, 0), 1);
    // Without a 16-bit image here, the null check after the switch would prove nothing.
    ASSERT_NE(windows[0].pImg16, nullptr);
    // As the move into memory leaves it: the volume's 8-bit copy.
    doc.pImg3D = std::make_unique<VolumeBuffer>();
    tq::test::FillVolume8(*doc.pImg3D, kW, kH, kS);
    doc.bImg3DInRam = 1;
    frame.log.clear();
    doc.ShowVolumeAsEightBit(1);
    EXPECT_EQ(windows[0].pImg16, nullptr);
    EXPECT_TRUE(Logged("UpdateColorScales(1)"));
    EXPECT_EQ(doc.iUpdateMask, 0) << "navigated";
    // The position is still 4,5,6 from the first navigation. Window 2 shows slices as columns, so
    // its column 6, row 2 is the voxel x 4, y 2, z 6.
    EXPECT_EQ(Bit(0, 3, 2), tq::test::Value8(3, 2, 6));
    EXPECT_EQ(Bit(2, 6, 2), tq::test::Value8(4, 2, 6));
}

TEST_F(NavigationStateTest, TitleOfTheTwoDImageByItsSeries) {
    doc.iViewMode = kView2D;
    doc.strFilePath = "/data/scan_0012.tif";
    // Image 12 is the number the file name already carries, and -1 leaves the name as it is, so
    // both give one title; the image number itself shows in the SetPosition call.
    const struct {
        int image, indexLength;
        const char* title;
    } cases[] = {{12, 4, "Tarvel - scan_0012.tif"}, {-1, 4, "Tarvel - scan_0012.tif"}};
    for (const auto& c : cases) {
        doc.iCurImage = c.image;
        doc.nIndexLength = uint8_t(c.indexLength);
        frame.log.clear();
        ASSERT_EQ(doc.UpdateImageAndTitle(0, c.image, 0, 0, -1, 1), 1);
        EXPECT_TRUE(Logged(CallText("SetFrameTitle", c.title))) << c.title;
        EXPECT_TRUE(Logged(CallText("SetPosition", 1, -1, -1, c.image, -1, 0)));
    }
    // With two bins the title gets a bin suffix, and a current bin of -1 appears as "?".
    doc.nImageBins = 2;
    doc.iCurBin = -1;
    doc.iCurImage = 12;
    frame.log.clear();
    ASSERT_EQ(doc.UpdateImageAndTitle(0, 12, 0, 0, -1, 1), 1);
    EXPECT_TRUE(Logged(CallText("SetFrameTitle", "Tarvel - scan_0012.tif(?)")));
    // Without an active view the update fails and says so in the status pane.
    frame.activeView = nullptr;
    EXPECT_EQ(doc.UpdateImageAndTitle(0, 12, 0, 0, -1, 1), 0);
    EXPECT_TRUE(Logged(CallText("SetPaneText", 0, "Failed updating image", 0)));
}

}  // namespace
