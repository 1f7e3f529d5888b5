// The pixel-value unit commands and the colour-bar labels as the document gives them to the
// frame, view and panels.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

// A 16-bit cross-section dataset with both units available.
void MakeCrossSections(CTarvelDoc& doc) {
    // Tests change single fields after this call, since it would overwrite them. With slope 1 and
    // intercept -1000, the window 1000..3000 reads as 0..2000 HU. The 16 bits make the image grey;
    // tests set 24 for colour.
    doc.dsInfo.iType = DatasetKind::CrossSections;
    doc.recInfo.valueInversion = 1;
    doc.recInfo.conversionMinimum = 0;
    doc.recInfo.conversionMaximum = 65.535f;
    doc.recInfo.noMinMaxScalingFactor = 1;
    doc.recInfo.huSlope = 1;
    doc.recInfo.huIntercept = -1000;
    doc.imgHeader.biBitCount = 16;
    doc.fWindowMin = 1000;
    doc.fWindowMax = 3000;
    doc.iViewMode = kView2D;
}

TEST(DocumentUnits, WithoutFrameTheCommandsOnlyChangeTheUnit) {
    CTarvelDoc doc;
    MakeCrossSections(doc);
    // The x marks show whether a refused call leaves the caller's texts alone.
    std::string a = "x", b = "x", c = "x", d = "x";
    EXPECT_EQ(doc.FormatUnitRange(a, b, c, d, 1), 0);
    EXPECT_EQ(a, "x");
    // Grey comes last, so that unit 0 is seen as a change from 1 and not as a starting value.
    const std::pair<int, int> commands[] = {
        {ID_UNIT_HOUNSFIELD, 2}, {ID_UNIT_ATTENUATION, 1}, {ID_UNIT_GREY, 0}};
    for (const auto& [id, unit] : commands) {
        EXPECT_TRUE(doc.OnCommand(id));
        EXPECT_EQ(doc.iImageUnit, unit);
    }
    // An id the document does not know is reported as not handled.
    EXPECT_FALSE(doc.OnCommand(12345));
}

TEST(DocumentUnits, CommandsRelabelTheViewThenTheNavigationPanel) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    // The log is cleared for each command and compared as a whole, so the order of the two calls
    // counts and an extra call fails the test.
    for (int id : {ID_UNIT_HOUNSFIELD, ID_UNIT_GREY}) {
        frame.log.clear();
        doc.OnCommand(id);
        EXPECT_EQ(frame.log, (tq::test::CallLog{"UpdateColorScales(1)", "UpdateRangeText()"}));
    }
    // Without a navigation panel the view is still relabelled and just the panel's call drops out.
    frame.navigationPanel = nullptr;
    frame.log.clear();
    doc.OnCommand(ID_UNIT_ATTENUATION);
    EXPECT_EQ(frame.log, tq::test::CallLog{"UpdateColorScales(1)"});
}

TEST(DocumentUnits, UpdateHandlers) {
    // set changes the dataset of MakeCrossSections by the one condition the case is about; an
    // empty set keeps both units available. The lambdas capture nothing, which lets them convert
    // to a plain function pointer.
    struct Case {
        const char* what;
        int id;
        void (*set)(CTarvelDoc&);
        bool enabled;
    } cases[] = {
        {"grey, nothing loaded", ID_UNIT_GREY, [](CTarvelDoc& d) { d.iViewMode = 0; }, false},
        {"grey, 2D grey image", ID_UNIT_GREY, [](CTarvelDoc&) {}, true},
        {"grey, 2D colour image", ID_UNIT_GREY, [](CTarvelDoc& d) { d.imgHeader.biBitCount = 24; },
         false},
        {"grey, grey volume", ID_UNIT_GREY,
         [](CTarvelDoc& d) {
             d.iViewMode = 2;
             d.bVolumeLoaded = 1;
         },
         true},
        {"grey, colour volume", ID_UNIT_GREY,
         [](CTarvelDoc& d) {
             d.iViewMode = 2;
             d.bVolumeLoaded = 1;
             // The file header still says 16 bits, so for a volume it is bRgbVolume that turns the
             // grey unit off.
             d.bRgbVolume = 1;
         },
         false},
        {"attenuation", ID_UNIT_ATTENUATION, [](CTarvelDoc&) {}, true},
        {"attenuation, no inversion", ID_UNIT_ATTENUATION,
         [](CTarvelDoc& d) { d.recInfo.valueInversion = 0; }, false},
        {"attenuation, single image", ID_UNIT_ATTENUATION,
         [](CTarvelDoc& d) { d.dsInfo.iType = DatasetKind::SingleImage; }, true},
        {"hounsfield", ID_UNIT_HOUNSFIELD, [](CTarvelDoc&) {}, true},
        {"hounsfield, single image", ID_UNIT_HOUNSFIELD,
         [](CTarvelDoc& d) { d.dsInfo.iType = DatasetKind::SingleImage; }, false},
        {"hounsfield, no slope", ID_UNIT_HOUNSFIELD, [](CTarvelDoc& d) { d.recInfo.huSlope = 0; },
         false},
    };
    for (const Case& c : cases) {
        CTarvelDoc doc;
        MakeCrossSections(doc);
        c.set(doc);
        CommandState state;
        // The handler returns true for a disabled command too: the return value says the id is
        // known, state.enabled whether it can be used.
        ASSERT_TRUE(doc.OnUpdateCommand(c.id, state));
        EXPECT_EQ(state.enabled, c.enabled) << c.what;
    }
    // This document has no dataset, so the check marks are seen to follow iImageUnit alone,
    // whether or not the unit is available.
    CTarvelDoc doc;
    for (const std::pair<int, int> unitAndId :
         {std::pair{0, ID_UNIT_GREY}, {1, ID_UNIT_ATTENUATION}, {2, ID_UNIT_HOUNSFIELD}}) {
        doc.iImageUnit = unitAndId.first;
        for (int id : {ID_UNIT_GREY, ID_UNIT_ATTENUATION, ID_UNIT_HOUNSFIELD}) {
            CommandState state;
            doc.OnUpdateCommand(id, state);
            // Exactly one of the three commands is checked for each unit.
            EXPECT_EQ(state.checked, id == unitAndId.second);
        }
    }
}

TEST(DocumentUnits, GreyUnitFollowsWhatTheTwoDWindowShows) {
    // The 2D window shows a grey picture of a colour file when a colour-to-grey method is set;
    // the window, not the file, decides.
    tq::test::RecordingFrame frame;
    ImageWindowModel twoD;
    frame.view.windows[ImageWindowId::TwoD] = &twoD;
    CTarvelDoc doc;
    MakeCrossSections(doc);
    doc.SetFrame(&frame);
    // The file stays colour in both passes while bRgb of the window changes; with bRgb 0 the grey
    // unit is available despite the 24 bits.
    doc.imgHeader.biBitCount = 24;
    for (int shown : {0, 1}) {
        twoD.bRgb = shown;
        CommandState state;
        ASSERT_TRUE(doc.OnUpdateCommand(ID_UNIT_GREY, state));
        EXPECT_EQ(state.enabled, shown == 0);
    }
}

TEST(DocumentUnits, FormatUnitRange) {
    tq::test::RecordingFrame frame;
    // Distinct texts for each panel and position, so a swapped panel or argument would show.
    frame.registration2D.rangeTexts = {"r2a", "r2b", "r2c", "r2d"};
    frame.registration3D.rangeTexts = {"r3a", "r3b", "r3c", "r3d"};
    // One call and its four texts. markersActive is the state of the navigation panel, useMarkers
    // what the caller asks for; the markers narrow the range only when both are set.
    struct Case {
        const char* what;
        int viewMode;
        int unit;
        bool markersActive;
        int useMarkers;
        int result;
        const char* texts[4];
    } cases[] = {
        {"hounsfield, default markers", 1, 2, false, 1, 1, {"0", "2000 HU", "", ""}},
        {"hounsfield, panel markers", 3, 2, true, 1, 1, {"400", "1600 HU", "", ""}},
        {"markers not asked for", 2, 2, true, 0, 1, {"0", "2000 HU", "", ""}},
        {"grey", 1, 0, false, 1, 1, {"1000", "3000", "", ""}},
        {"2D registration", 4, 0, false, 1, 1, {"r2a", "r2b", "r2c", "r2d"}},
        {"6 is 4", 6, 0, false, 1, 1, {"r2a", "r2b", "r2c", "r2d"}},
        {"3D registration", 5, 0, false, 1, 1, {"r3a", "r3b", "r3c", "r3d"}},
        {"3D overlay", 7, 0, false, 1, 1, {"r3a", "r3b", "r3c", "r3d"}},
        {"nothing loaded", 0, 0, false, 1, 0, {"x", "x", "x", "x"}},
    };
    for (const Case& c : cases) {
        CTarvelDoc doc;
        doc.SetFrame(&frame);
        MakeCrossSections(doc);
        doc.iViewMode = c.viewMode;
        doc.iImageUnit = c.unit;
        frame.navigation.markersActive = c.markersActive;
        // Markers run over 0..255 of the window: 51 / 255 * 2000 = 400 and 204 / 255 * 2000 =
        // 1600, so grey 1400 and 2600, or 400 and 1600 HU. They are set in every case, so the rows
        // giving 0 and 2000 show them being ignored.
        frame.navigation.lowerMarker = 51;
        frame.navigation.upperMarker = 204;
        std::string t[4] = {"x", "x", "x", "x"};
        // On refusal the result is 0 and all four texts keep their x; in the plain grey and HU
        // cases the last two are emptied instead.
        EXPECT_EQ(doc.FormatUnitRange(t[0], t[1], t[2], t[3], c.useMarkers), c.result) << c.what;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i], c.texts[i]) << c.what << " " << i;
    }
    // A colour image gets no labels.
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    MakeCrossSections(doc);
    doc.imgHeader.biBitCount = 24;
    std::string t[4];
    EXPECT_EQ(doc.FormatUnitRange(t[0], t[1], t[2], t[3], 1), 0);
}

}  // namespace
