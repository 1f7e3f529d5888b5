/*
 * Checks the geometry of the view: where the slice, 2D and annotation windows go, how large the
 * scrollable content is, and which windows show in each mode. LayoutInputFrom gathers the
 * document's values, ComputeLayout turns them into rectangles and a zoom, and UpdateScrollCentre
 * with ScrollForLayout keeps the same point in the middle when the content changes size. The
 * expected pixels assume a 5 pixel margin and gap around the windows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/angles.h"
#include "document/engine/DocumentState.h"
#include "shell/engine/view_layout.h"

namespace {

// A 100 x 80 x 40 volume of isotropic voxels in view mode 2, in a 400 x 300 client area.
LayoutInput Volume(int32_t altLayout, bool coronal, bool sagittal, bool annotation) {
    // With equal pixel sizes, 100% zoom draws one voxel per screen pixel, so the expected sizes
    // can be worked out from 100, 80 and 40 directly.
    LayoutInput in;
    in.viewMode = 2;
    in.loaded = true;
    in.showCoronal = coronal;
    in.showSagittal = sagittal;
    in.annotationPane = annotation;
    in.width = 100;
    in.height = 80;
    in.depth = 40;
    in.px = in.py = in.pz = 10;
    in.altLayout = altLayout;
    in.client = {400, 300};
    in.fit = true;
    return in;
}

void ExpectRect(const RECT& r, int32_t l, int32_t t, int32_t rr, int32_t b, const char* what) {
    EXPECT_EQ(r.left, l) << what;
    EXPECT_EQ(r.top, t) << what;
    EXPECT_EQ(r.right, rr) << what;
    EXPECT_EQ(r.bottom, b) << what;
}

}  // namespace

TEST(ViewLayout, FitThreeViewsInEachArrangement) {
    LayoutResult l0 = ComputeLayout(Volume(0, true, true, false));
    ASSERT_EQ(l0.outcome, LayoutOutcome::Placed);
    // The height decides: 300 less three gaps of 5 leaves 285 for 40 + 80 slices, or 2.375. The
    // width would allow 385 / 140 = 2.75. The text value is rounded to 238, but the rectangles use
    // 2.375: 80 rows take 190 pixels.
    EXPECT_EQ(l0.zoomPercent, 238);
    EXPECT_EQ(l0.content.cx, 400);
    EXPECT_EQ(l0.content.cy, 300);
    ExpectRect(l0.rect[kWinTransaxial], 5, 105, 242, 295, "T0");
    ExpectRect(l0.rect[kWinCoronal], 5, 5, 242, 100, "C0");
    ExpectRect(l0.rect[kWinSagittal], 247, 105, 342, 295, "S0");
    EXPECT_FALSE(l0.moved[kWinAnnotation]);
    EXPECT_FALSE(l0.moved[kWin2D]);

    LayoutResult l1 = ComputeLayout(Volume(1, true, true, false));
    ExpectRect(l1.rect[kWinTransaxial], 5, 0, 242, 190, "T1");
    ExpectRect(l1.rect[kWinCoronal], 5, 195, 242, 290, "C1");
    ExpectRect(l1.rect[kWinSagittal], 247, 0, 342, 190, "S1");

    LayoutResult l2 = ComputeLayout(Volume(2, true, true, false));
    // Here coronal and sagittal stand side by side, the sagittal turned to 80 wide and 40 high, so
    // the width decides: 385 / 180 = 2.139.
    EXPECT_EQ(l2.zoomPercent, 214);
    ExpectRect(l2.rect[kWinCoronal], 5, 196, 218, 281, "C2");
    ExpectRect(l2.rect[kWinTransaxial], 5, 20, 218, 191, "T2");
    ExpectRect(l2.rect[kWinSagittal], 223, 196, 394, 281, "S2");
}

TEST(ViewLayout, AnnotationPlacesAfterTheViewsShown) {
    LayoutResult corOnly = ComputeLayout(Volume(0, true, false, true));
    EXPECT_FALSE(corOnly.moved[kWinSagittal]);
    // With the sagittal window hidden, the annotation takes that whole column; with both shown it
    // gets only the corner above the sagittal, 5 to 100.
    ExpectRect(corOnly.rect[kWinAnnotation], 247, 5, 342, 295, "coronal only, layout 0");

    LayoutResult both = ComputeLayout(Volume(0, true, true, true));
    ExpectRect(both.rect[kWinAnnotation], 247, 5, 342, 100, "both, layout 0");

    LayoutResult sagOnly = ComputeLayout(Volume(1, false, true, true));
    EXPECT_FALSE(sagOnly.moved[kWinCoronal]);
    ExpectRect(sagOnly.rect[kWinAnnotation], 5, 195, 342, 290, "sagittal only, layout 1");

    // Layout 2 places the coronal window even when hidden and leaves a lone annotation alone.
    LayoutResult alone = ComputeLayout(Volume(2, false, false, true));
    // The hidden coronal still counts towards the height, hence 285 / 120 again. The transaxial
    // window alone would reach 363.
    EXPECT_EQ(alone.zoomPercent, 238);
    EXPECT_TRUE(alone.moved[kWinCoronal]);
    EXPECT_FALSE(alone.moved[kWinAnnotation]);
    ExpectRect(alone.rect[kWinCoronal], 5, 200, 242, 295, "hidden coronal, layout 2");
    ExpectRect(alone.rect[kWinTransaxial], 5, 5, 242, 195, "T beside it");

    // The same input as the case with both views, so the busy flag alone keeps these windows where
    // they are.
    LayoutInput busy = Volume(0, true, true, true);
    busy.busy = true;
    LayoutResult whileBusy = ComputeLayout(busy);
    EXPECT_FALSE(whileBusy.moved[kWinCoronal]);
    EXPECT_FALSE(whileBusy.moved[kWinAnnotation]);
}

TEST(ViewLayout, NoFitGrowsTheContentAndFollowsTheScroll) {
    LayoutInput in = Volume(0, true, true, false);
    in.fit = false;
    in.zoomPercent = 300;
    in.scroll = {50, 60};
    LayoutResult big = ComputeLayout(in);
    // At 300% the widths are 300 + 120 and the heights 240 + 120, each with 15 for the gaps: 435 x
    // 375. The scroll is then subtracted from the positions, so the left edge is 5 - 50 = -45.
    EXPECT_EQ(big.content.cx, 435);
    EXPECT_EQ(big.content.cy, 375);
    ExpectRect(big.rect[kWinTransaxial], -45, 70, 255, 310, "T");
    ExpectRect(big.rect[kWinCoronal], -45, -55, 255, 65, "C");
    ExpectRect(big.rect[kWinSagittal], 260, 70, 380, 310, "S");

    LayoutInput small = Volume(0, false, false, false);
    small.fit = false;
    small.zoomPercent = 100;
    LayoutResult centred = ComputeLayout(small);
    // Content smaller than the client area grows to fill it. The window is centred vertically,
    // (300 - 80) / 2 = 110, but keeps its left margin.
    EXPECT_EQ(centred.content.cx, 400);
    EXPECT_EQ(centred.content.cy, 300);
    ExpectRect(centred.rect[kWinTransaxial], 5, 110, 105, 190, "centred T");

    LayoutResult fitOneRow = ComputeLayout(Volume(0, false, false, false));
    // One row loses only two margins: 290 / 80 = 3.625.
    EXPECT_EQ(fitOneRow.zoomPercent, 363);
    ExpectRect(fitOneRow.rect[kWinTransaxial], 5, 5, 367, 295, "one row");
}

TEST(ViewLayout, AnisotropicPixelsStretchTheLongerSide) {
    LayoutInput tall = Volume(0, false, false, false);
    tall.py = 20;
    LayoutResult t = ComputeLayout(tall);
    // Pixels twice as tall make the 80 rows count as 160: 290 / 160 = 1.8125.
    EXPECT_EQ(t.zoomPercent, 181);
    ExpectRect(t.rect[kWinTransaxial], 5, 5, 186, 295, "py twice px");

    LayoutInput wide = Volume(0, false, false, false);
    wide.px = 20;
    LayoutResult w = ComputeLayout(wide);
    EXPECT_EQ(w.zoomPercent, 195);  // 390 / 200
    EXPECT_EQ(w.rect[kWinTransaxial].right - w.rect[kWinTransaxial].left, 390);

    // A difference this small counts as equal. Taken literally it would give 362.498 and so 362
    // instead of 363.
    LayoutInput nearly = Volume(0, false, false, false);
    nearly.py = 10.00005f;
    EXPECT_EQ(ComputeLayout(nearly).zoomPercent, 363);
}

TEST(ViewLayout, Single2DWindowFitAndZoomed) {
    DocumentState doc;
    doc.iViewMode = 1;
    doc.strFilePath = "/data/scan_0001.tif";
    doc.nCurImageWidth = 200;
    doc.nCurImageHeight = 100;
    doc.bFitToScreen = 1;
    LayoutInput in = LayoutInputFrom(doc, false, {0, 0}, 0, 0);
    in.client = {400, 300};
    LayoutResult fit = ComputeLayout(in);
    ASSERT_EQ(fit.outcome, LayoutOutcome::Placed);
    // The width decides: 390 / 200 = 1.95, which makes the height 195.
    EXPECT_EQ(fit.zoomPercent, 195);
    ExpectRect(fit.rect[kWin2D], 5, 48, 395, 243, "fit");
    EXPECT_FALSE(fit.moved[kWinTransaxial]);

    in.fit = false;
    in.zoomPercent = 200;
    in.scroll = {10, 20};
    LayoutResult zoomed = ComputeLayout(in);
    // 400 pixels of image and 10 of margin exceed the client width; the height of 210 does not, so
    // it stays at 300.
    EXPECT_EQ(zoomed.content.cx, 410);
    EXPECT_EQ(zoomed.content.cy, 300);
    ExpectRect(zoomed.rect[kWin2D], -5, 30, 395, 230, "200%");

    // A path this short counts as no file, even though the image sizes are still set.
    doc.strFilePath = "a:";
    EXPECT_EQ(ComputeLayout(LayoutInputFrom(doc, false, {0, 0}, 0, 0)).outcome,
              LayoutOutcome::NothingToPlace);
}

TEST(ViewLayout, NothingToPlaceAndNothingToDo) {
    DocumentState doc;
    doc.iViewMode = 2;  // no volume yet
    LayoutInput in = LayoutInputFrom(doc, true, {0, 0}, 0, 0);
    in.client = {640, 480};
    LayoutResult r = ComputeLayout(in);
    // With nothing to place, the content falls back to the client area and no window is reported
    // as moved.
    EXPECT_EQ(r.outcome, LayoutOutcome::NothingToPlace);
    EXPECT_EQ(r.content.cx, 640);
    EXPECT_EQ(r.content.cy, 480);
    for (bool moved : r.moved) EXPECT_FALSE(moved);

    in.viewMode = 0;
    EXPECT_EQ(ComputeLayout(in).outcome, LayoutOutcome::Skipped);
    LayoutInput tiny = Volume(0, true, true, false);
    // A pixel size this close to zero skips the layout as a whole, although the volume is loaded.
    tiny.pz = 1e-7f;
    EXPECT_EQ(ComputeLayout(tiny).outcome, LayoutOutcome::Skipped);
}

TEST(ViewLayout, InputFromTheDocumentPerViewMode) {
    DocumentState doc;
    doc.iViewMode = 2;
    doc.bVolumeLoaded = 1;
    doc.nVolWidth = 50;
    doc.nVolHeight = 60;
    doc.nVolSlicesTotal = 70;
    doc.fPixelSizeX = 2;
    doc.fPixelSizeY = 3;
    doc.fPixelSizeZ = 4;
    doc.iResizeX = 2;
    doc.iResizeY = 3;
    doc.iResizeZ = 4;
    doc.nVoiWidth = 11;
    doc.nVoiHeight = 12;
    LayoutInput in = LayoutInputFrom(doc, false, {0, 0}, 0, 0);
    EXPECT_EQ(in.width, 50);
    // In mode 2 the pixel sizes are multiplied by the resize factors: 2 x 2, 3 x 3 and 4 x 4.
    EXPECT_FLOAT_EQ(in.px, 4);
    EXPECT_FLOAT_EQ(in.py, 9);
    EXPECT_FLOAT_EQ(in.pz, 16);
    doc.iViewMode = 3;
    in = LayoutInputFrom(doc, false, {0, 0}, 0, 0);
    EXPECT_EQ(in.width, 11);
    EXPECT_EQ(in.height, 12);
    // Mode 3 takes the VOI's size, and the slice distance stays 4 without the resize factor.
    EXPECT_FLOAT_EQ(in.pz, 4);
    doc.iViewMode = 4;
    in = LayoutInputFrom(doc, false, {30, 20}, 5, 6);
    // Mode 4 takes size and pixel sizes from the arguments instead of the document, with 1 as
    // slice distance.
    EXPECT_EQ(in.width, 30);
    EXPECT_FLOAT_EQ(in.py, 6);
    EXPECT_FLOAT_EQ(in.pz, 1);
}

TEST(ViewLayout, StatusTexts) {
    EXPECT_EQ(ZoomText(125), "Zoom 125%");
    RegPose pose;
    EXPECT_EQ(RotationText(pose), "");
    pose.RotateAboutAxis(static_cast<float>(kPi / 2), 2);
    // A quarter turn about axis 2 reads as 270, so the shown angle runs the other way and is
    // wrapped to stay positive. One angle is enough here; the turn about a second axis below makes
    // the text list three.
    EXPECT_EQ(RotationText(pose), "Rot: 270.0");
    pose.RotateAboutAxis(0.5f, 0);
    std::string text = RotationText(pose);
    float a, b, c;
    EXPECT_EQ(std::sscanf(text.c_str(), "Rot: %f,%f,%f", &a, &b, &c), 3) << text;
    pose.Reset();
    EXPECT_EQ(RotationText(pose), "");
}

TEST(ViewLayout, ScrollCentreFollowsTheContent) {
    float cx = 0.2f, cy = 0.2f;
    // The old content just fitted the client area, so there was no scroll position to keep and the
    // centre starts at 0.5, replacing 0.2.
    SIZE grown = UpdateScrollCentre({800, 600}, {400, 300}, {400, 300}, {0, 0}, cx, cy);
    EXPECT_EQ(grown.cx, 800);
    EXPECT_FLOAT_EQ(cx, 0.5f);
    EXPECT_FLOAT_EQ(cy, 0.5f);

    SIZE again = UpdateScrollCentre({1000, 900}, {800, 600}, {400, 300}, {100, 50}, cx, cy);
    EXPECT_EQ(again.cy, 900);
    // The centre is the scroll plus half the client area over the old content: (100 + 200) / 800 =
    // 0.375. On the new width of 1000 that gives 375 - 200 = 175.
    EXPECT_FLOAT_EQ(cx, 300.0f / 800.0f);
    EXPECT_FLOAT_EQ(cy, 200.0f / 600.0f);
    POINT scroll = ScrollForLayout(again, {400, 300}, cx, cy);
    EXPECT_EQ(scroll.x, 175);
    EXPECT_EQ(scroll.y, 150);

    cx = cy = 0.7f;
    // An unchanged size must leave the centre alone; recomputing it from the scroll would give
    // 0.2.
    SIZE same = UpdateScrollCentre({1000, 900}, {1000, 900}, {400, 300}, {0, 0}, cx, cy);
    EXPECT_EQ(same.cx, 1000);
    EXPECT_FLOAT_EQ(cx, 0.7f);
    SIZE empty = UpdateScrollCentre({0, 0}, {5, 5}, {400, 300}, {0, 0}, cx, cy);
    // At least 1 in each direction, so that later divisions by the content size stay defined.
    EXPECT_EQ(empty.cx, 1);
    EXPECT_EQ(empty.cy, 1);
    // Content smaller than the client area has nowhere to scroll, whatever the centre says.
    POINT none = ScrollForLayout({300, 200}, {400, 300}, 0.9f, 0.9f);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(ViewLayout, VisibilityFollowsTheViewMode) {
    struct Case {
        int32_t mode;
        bool loaded, busy;
        bool shown[kViewWindows];
    };
    const Case cases[] = {
        {0, true, false, {false, false, false, false, false}},
        {1, false, false, {false, false, false, true, false}},
        {2, true, false, {true, true, true, false, true}},
        {2, false, true, {true, false, false, false, false}},
        {3, false, false, {false, false, false, false, true}},
        {5, false, false, {true, true, true, false, true}},
        {7, false, true, {true, true, true, false, false}},
        {4, false, false, {false, false, false, true, false}},
        {6, true, false, {false, false, false, true, false}},
        {8, true, false, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // All four options are on, so a false in the table comes from the mode, the loaded flag or
        // the busy flag. Mode 2 while busy keeps only the first window, and mode 7 while busy
        // loses just the last.
        WindowVisibility v = VisibilityFor(c.mode, c.loaded, c.busy, true, true, true, true);
        for (int w = 0; w < kViewWindows; ++w)
            EXPECT_EQ(v.shown[w], c.shown[w]) << c.mode << " window " << w;
    }
}
