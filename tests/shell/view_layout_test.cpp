/*
 * Checks where the main view puts its image windows and what it shows in them and in the status
 * panes after a layout or refresh. Placement is tested by running ComputeLayout on the same
 * document and client size and comparing its rectangles with the real window geometry. The other
 * tests set document fields first and then call LayoutWindows or LoadVolume, whose refresh carries
 * the fields into the windows. Calls to the frame are read from the fixture's log.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/shell/view_fixture.h"

namespace {

// Valid for a document with fit to screen on, because the input is computed with fit set. A failed
// ASSERT here leaves this helper but not the calling test.
void ExpectPlacedAsComputed(ViewFixture& f) {
    CImageWinEx* twoD = f.view.Window(kWin2D);
    SIZE image2D{0, 0};
    twoD->GetImageSize(&image2D);
    LayoutInput in = LayoutInputFrom(f.doc, f.doc.annotSettings.nPaneMode == 1, image2D, 1, 1);
    in.client = f.view.ClientSize();
    in.fit = true;
    const LayoutResult r = ComputeLayout(in);
    ASSERT_EQ(r.outcome, LayoutOutcome::Placed);
    for (int i = 0; i < kViewWindows; ++i) {
        // Windows the layout did not move have no rectangle to compare.
        if (!r.moved[i]) continue;
        const QRect g = f.view.Window(static_cast<ViewWindow>(i))->geometry();
        EXPECT_EQ(g.left(), r.rect[i].left) << i;
        EXPECT_EQ(g.top(), r.rect[i].top) << i;
        EXPECT_EQ(g.width(), r.rect[i].right - r.rect[i].left) << i;
        EXPECT_EQ(g.height(), r.rect[i].bottom - r.rect[i].top) << i;
    }
    EXPECT_EQ(f.doc.iZoomPercent, r.zoomPercent);
}

}  // namespace

TEST(MainView, WindowsCarryTheirControlIds) {
    ViewFixture f;
    for (const char* id : {"1000", "1001", "1002", "1003", "1004"})
        EXPECT_NE(f.view.findChild<CImageWinEx*>(id), nullptr) << id;
    EXPECT_EQ(f.view.Window(kWinCoronal)->iViewType, 1);
    EXPECT_EQ(f.view.Window(kWinAnnotation)->iViewType, 4);
}

TEST(MainView, PlacesItsWindowsAsTheLayoutSaysAtTwoSizes) {
    ViewFixture f;
    f.LoadVolume();
    ExpectPlacedAsComputed(f);
    EXPECT_TRUE(f.view.Window(kWinTransaxial)->isVisible());
    EXPECT_TRUE(f.view.Window(kWinSagittal)->isVisible());
    EXPECT_FALSE(f.view.Window(kWin2D)->isVisible());
    f.view.resize(900, 700);
    // Lets the resize reach the view before its windows are measured.
    QApplication::processEvents();
    ExpectPlacedAsComputed(f);
}

TEST(MainView, ModeTwoBeforeAVolumeMovesNothingAndEmptiesThePanes) {
    ViewFixture f;
    f.doc.iViewMode = 2;
    const QRect before = f.view.Window(kWinTransaxial)->geometry();
    f.view.LayoutWindows(0);
    // The mode alone is not enough: without a loaded volume the windows stay put, while panes 4
    // and 5 and the scale bar are cleared.
    EXPECT_EQ(f.view.Window(kWinTransaxial)->geometry(), before);
    EXPECT_EQ(f.doc.bFitToScreen, 1);
    EXPECT_NE(f.IndexOf("SetPaneText(5, , 0)"), -1);
    EXPECT_NE(f.IndexOf("SetPaneText(4, , 0)"), -1);
    EXPECT_NE(f.IndexOf("SetScaleBarPane(0.000000, 0.000000, 1)"), -1);
}

TEST(MainView, ZoomedContentScrollsAndTheStatusShowsTheZoom) {
    ViewFixture f;
    f.LoadVolume();
    f.doc.bFitToScreen = 0;
    f.doc.iZoomPercent = 1000;
    f.view.LayoutWindows(0);
    // Fit is off, so the zoom is kept: 64 columns at 1000% take 640 pixels for the transaxial
    // picture alone, the full width of the view.
    EXPECT_GT(f.doc.szLayout.cx, f.view.ClientSize().cx);
    EXPECT_EQ(f.view.widget()->width(), f.doc.szLayout.cx);
    EXPECT_NE(f.IndexOf("SetPaneText(5, Zoom 1000%, 0)"), -1);
    EXPECT_NE(f.IndexOf("SetScaleBarPane(10.000000, 10.000000, 0)"), -1);
}

TEST(MainView, TheHistogramIsNeverTakenForColours) {
    ViewFixture f;
    f.doc.pVolumeHistogram.reset(new uint32_t[256]);
    // Chosen so that a mix-up shows: cut to a byte, 1000 gives 232 and 1077 gives 53, which
    // neither starts at 0 nor rises.
    for (int i = 0; i < 256; ++i)
        f.doc.pVolumeHistogram[i] = 1000u + static_cast<uint32_t>(i) * 77u;
    f.LoadVolume();
    const RGBQUAD* table = f.view.Window(kWinTransaxial)->dib.GetColorTable();
    // Stops the test here, since the loop below reads through the pointer.
    ASSERT_NE(table, nullptr);
    // The grey ramp of scheme 0, not counts cut to bytes.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(table[i].rgbRed, table[i].rgbGreen) << i;
        EXPECT_EQ(table[i].rgbRed, table[i].rgbBlue) << i;
        if (i > 0) {
            EXPECT_GE(table[i].rgbRed, table[i - 1].rgbRed) << i;
        }
    }
    EXPECT_EQ(table[0].rgbRed, 0);
    EXPECT_GE(table[255].rgbRed, 250);
}

TEST(MainView, RefreshLabelsTheTransaxialWindowWithTheBin) {
    ViewFixture f;
    // Labels and bin are set before LoadVolume, whose refresh writes the caption; bin 1 picks the
    // second label.
    f.doc.strBinLabel[0] = "gate 1";
    f.doc.strBinLabel[1] = "gate 2";
    f.doc.nBins = 2;
    f.doc.iCurBin = 1;
    f.LoadVolume();
    const CImageWinEx* t = f.view.Window(kWinTransaxial);
    ASSERT_EQ(t->nCaptionLines, 1);
    EXPECT_EQ(t->strCaption[0], "gate 2");
    EXPECT_EQ(t->pCaptionValue[0], 0xB4B4B4);
    EXPECT_EQ(t->iCoordFactor[0], 1);
    EXPECT_EQ(f.view.Window(kWinSagittal)->iViewType, 2);
    EXPECT_NE(f.view.Window(kWinCoronal)->pImg8, nullptr);
}
