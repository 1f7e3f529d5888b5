// The image-view preferences without their dialog: the values filled from the document, the
// cross-hair list, the rotation step's text and the write-back after OK.
#include <gtest/gtest.h>

#include "document/engine/DocumentState.h"
#include "shell/engine/viewing_preferences.h"

namespace {

TEST(ViewingPreferences, CrossHairCodesAndListIndices) {
    struct Case {
        int code, index, back;
    };
    // Codes 0 to 2 equal their list index, while codes 10 to 20 lie 7 above it, so code 15 is
    // entry 8. Codes outside both runs, such as 5 and 21, show as entry 1 and therefore do not
    // come back as themselves.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{2, 2, 2}, Case{5, 1, 1},
                          Case{10, 3, 10}, Case{15, 8, 15}, Case{20, 13, 20}, Case{21, 1, 1}}) {
        EXPECT_EQ(CrossHairListIndex(c.code), c.index) << c.code;
        EXPECT_EQ(CrossHairCode(c.index, 99), c.back) << c.code;
    }
    // The last index is 13, so 14 selects nothing and the fallback in the second argument is
    // returned.
    EXPECT_EQ(CrossHairCode(14, 7), 7);
    const std::vector<std::string> entries = CrossHairEntries();
    ASSERT_EQ(entries.size(), 14u);
    EXPECT_EQ(entries[1], "Full cross-hair");
    EXPECT_EQ(entries[8], "Hollow cross(6)");
    EXPECT_EQ(entries[13], "Hollow cross(max)");
}

TEST(ViewingPreferences, NothingLoadedOffersOnlyTheTransaxialAxis) {
    DocumentState doc;
    doc.iAnimationAxis = 0x101;  // axis 1 in the low byte
    // The speed sits in the low byte as well: 0x20C & 0xFF = 12.
    doc.iAnimationSpeed = 0x20C;
    ViewingPreferences v = FillViewingPreferences(doc);
    EXPECT_EQ(v.axisEnabled[1] + v.axisEnabled[2] + v.axisEnabled[3], 0);
    // The stored axis survives although it cannot be offered; only the shown choice drops to 0.
    EXPECT_EQ(v.axis, 1);
    EXPECT_EQ(ShownAnimationAxis(v), 0);
    EXPECT_EQ(v.framesPerSecond, 12u);
    EXPECT_EQ(v.profileMaximum, 500);

    doc.bVolumeLoaded = 1;
    doc.bShowCoronal = doc.bShowSagittal = 1;
    doc.nVolWidth = 1000;
    doc.nVolHeight = 60;
    doc.nImageBins = 4;
    v = FillViewingPreferences(doc);
    EXPECT_EQ(v.axisEnabled[1] + v.axisEnabled[2] + v.axisEnabled[3], 3);
    EXPECT_EQ(ShownAnimationAxis(v), 1);
    EXPECT_EQ(v.profileMaximum, 500);
    doc.bVolumeLoaded = 0;
    doc.iViewMode = kView2D;
    doc.nCurImageWidth = 80;
    doc.nCurImageHeight = 60;
    // An 80 by 60 image has a diagonal of 100, and the expected 50 is half of it. The 1000 by 60
    // volume above agrees: half its diagonal is 500.9, cut to 500.
    EXPECT_EQ(FillViewingPreferences(doc).profileMaximum, 50);
}

TEST(ViewingPreferences, RotationStepText) {
    EXPECT_EQ(ParseRotationStep("0"), 0.0f);
    EXPECT_EQ(ParseRotationStep("abc"), 0.0f);
    // A step as tiny as 1e-7 comes back as exactly 0, just like text without a number.
    EXPECT_EQ(ParseRotationStep("1e-7"), 0.0f);
    EXPECT_FLOAT_EQ(ParseRotationStep("2.500000"), 2.5f);
}

TEST(ViewingPreferences, WriteBackTakesWhatChanged) {
    DocumentState doc;
    doc.bVolumeLoaded = 1;
    doc.iViewMode = kView3D;
    doc.fRotStep2D3D = 1.0f;
    doc.bShowGLWindow = 0;
    doc.bShowShadowImage = 1;
    const ViewingPreferences start = FillViewingPreferences(doc);

    ViewingPreferences chosen = start;
    // A change of 0.0005 is too small to count as an edit, while the 0.002 used further down is
    // reported.
    chosen.rotationStep = 1.0005f;
    chosen.crossHair = 12;
    ViewingFollowUp f = WriteBackViewingPreferences(start, chosen, doc, true);
    EXPECT_FLOAT_EQ(doc.fRotStep2D3D, 1.0f);
    EXPECT_FALSE(f.rotationStep);
    EXPECT_EQ(doc.iCrossHairOption, 12);
    // The code is kept in two places of the document, and one write-back has to set both.
    EXPECT_EQ(doc.iImageOptions[2], 12);
    EXPECT_TRUE(f.displayRefresh);
    EXPECT_FALSE(f.refresh);

    // The 3D navigation bar comes up at once, unless the smoothing changed too.
    chosen = start;
    chosen.showGLWindow = 1;
    chosen.rotationStep = 1.002f;
    f = WriteBackViewingPreferences(start, chosen, doc, true);
    EXPECT_TRUE(f.showNavigation3D);
    EXPECT_TRUE(f.refresh);
    EXPECT_TRUE(f.rotationStep);
    // Hidden again, so that this round also asks for the bar to be switched on and only the passes
    // make the difference.
    doc.bShowGLWindow = 0;
    chosen.passes = start.passes + 1;
    f = WriteBackViewingPreferences(start, chosen, doc, true);
    EXPECT_FALSE(f.showNavigation3D);
    EXPECT_TRUE(f.refresh);
    // Slot 4 of the image options receives the number of passes.
    EXPECT_EQ(doc.iImageOptions[4], start.passes + 1);

    // The shadow image switched off clears the panel's image only.
    chosen = start;
    chosen.showShadowImage = 0;
    f = WriteBackViewingPreferences(start, chosen, doc, true);
    EXPECT_TRUE(f.showSprImage);
    EXPECT_TRUE(f.sprClearOnly);
    EXPECT_FALSE(f.refresh);
    EXPECT_EQ(doc.bShowShadowImage, 0);
}

}  // namespace
