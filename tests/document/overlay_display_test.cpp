// The document's overlay state and its display in the "2D" window.
#include <gtest/gtest.h>

#include "document/CTarvelDoc.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

// Checks how the document takes over an overlay set-up, prepares the colour bitmap for it and lets
// it go, with no image files behind it. TwoSecondaries supplies a set-up with recognisable
// numbers; InitOverlay must come before SetupOverlayDisplay, which otherwise refuses with a
// report. As no dataset is loaded, the slice's pixels are not checked, only the state left in the
// document and in the "2D" window's model.
OverlaySetup TwoSecondaries() {
    OverlaySetup s;
    s.secondaryCount = 2;
    s.primaryWidth = 30;
    s.primaryHeight = 20;
    s.pixelSizeX = 12.5f;
    s.pixelSizeY = 25.0f;
    s.shiftZ = 3.0f;
    s.weight[0] = 77;
    return s;
}

class OverlayDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { doc.SetFrame(&frame); }

    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
};

}  // namespace

TEST_F(OverlayDisplayTest, InitCopiesTheSetUpAndResetEmptiesEverything) {
    ASSERT_EQ(doc.InitOverlay(TwoSecondaries()), 1);
    EXPECT_EQ(doc.bOverlayMode, 1);
    ASSERT_TRUE(doc.pOverlaySetup);
    EXPECT_EQ(doc.pOverlaySetup->weight[0], 77);
    EXPECT_EQ(doc.pOverlaySetup->shiftZ, 3.0f);
    ASSERT_TRUE(doc.pOverlayColors);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(doc.pOverlayColors[k].rgbRed, 0);
        EXPECT_EQ(doc.pOverlayColors[k].rgbBlue, 0);
    }
    ASSERT_TRUE(doc.pOverlayDsInfo);
    EXPECT_EQ(doc.pOverlayDsInfo->iTotalSeq, 0);

    // Entries 3 and 7 lie beyond the two secondaries, so a reset that cleared only secondaryCount
    // entries would fail here.
    doc.strOverlayFile[3] = "/x/y0000.bmp";
    doc.strBinLabel[7] = "Zn K";
    doc.ResetOverlay();
    EXPECT_EQ(doc.bOverlayMode, 0);
    EXPECT_FALSE(doc.pOverlaySetup);
    EXPECT_FALSE(doc.pOverlayColors);
    EXPECT_FALSE(doc.pOverlayDsInfo);
    EXPECT_EQ(doc.strOverlayFile[3], "");
    EXPECT_EQ(doc.strBinLabel[7], "");
    doc.OverlayOptionsStub();  // changes nothing
    EXPECT_EQ(doc.bOverlayMode, 0);
}

TEST_F(OverlayDisplayTest, RefusesWithoutAViewOrAnOverlay) {
    std::string report;
    EXPECT_EQ(doc.SetupOverlayDisplay(0, report), 0);
    EXPECT_EQ(report, "Image overlapping is not properly initialized.");

    ASSERT_EQ(doc.InitOverlay(TwoSecondaries()), 1);
    // The overlay is now in place, so the refusal and its different text come from the lost view.
    frame.activeView = nullptr;
    report.clear();
    EXPECT_EQ(doc.SetupOverlayDisplay(0, report), 0);
    EXPECT_EQ(report, "Display is not properly initialized.");
}

TEST_F(OverlayDisplayTest, PreparesTheColourWindowForTheCurrentImage) {
    ASSERT_EQ(doc.InitOverlay(TwoSecondaries()), 1);
    // RGBQUAD runs blue, green, red: this is red 0x10, green 0x20, blue 0x30, which the caption
    // must show as 0x102030.
    doc.pOverlayColors[0] = RGBQUAD{0x30, 0x20, 0x10, 0};
    doc.pOverlayColors[1] = RGBQUAD{0xFF, 0x00, 0x80, 0};
    doc.strBinLabel[0] = "Fe K";
    doc.strBinLabel[1] = "Cu K";
    doc.iCurImage = 6;
    std::string report;
    // The slice itself is composed by the slice composer, which reports its own failure.
    doc.SetupOverlayDisplay(-1, report);
    // An index of -1 keeps the current image, while the call with 4 at the end moves to that one.
    EXPECT_EQ(doc.iCurImage, 6);

    const ImageWindowModel& w = windows.windows[int(ImageWindowId::TwoD)];
    EXPECT_EQ(w.bRgb, 1);
    ASSERT_EQ(w.nCaptionLines, 2);
    EXPECT_EQ(w.strCaption[0], "Fe K");
    EXPECT_EQ(w.pCaptionValue[0], 0x102030);
    EXPECT_EQ(w.strCaption[1], "Cu K");
    EXPECT_EQ(w.pCaptionValue[1], 0x8000FF);
    const SIZE size = w.dib.GetDimensions(false);
    EXPECT_EQ(size.cx, 30);
    EXPECT_EQ(size.cy, 20);
    EXPECT_EQ(w.dib.GetHeader()->biBitCount, 24);
    // A metre holds 1,000,000 / 12.5 = 80000 pixels across and 1,000,000 / 25 = 40000 down.
    EXPECT_EQ(w.dib.GetHeader()->biXPelsPerMeter, 80000);  // 12.5 um
    EXPECT_EQ(w.dib.GetHeader()->biYPelsPerMeter, 40000);
    EXPECT_EQ(w.fPixelSize[0], 12.5f);
    EXPECT_EQ(w.fPixelSize[1], 25.0f);
    EXPECT_EQ(doc.nCurImageWidth, 30);
    EXPECT_EQ(doc.nCurImageHeight, 20);

    doc.SetupOverlayDisplay(4, report);
    EXPECT_EQ(doc.iCurImage, 4);
}
