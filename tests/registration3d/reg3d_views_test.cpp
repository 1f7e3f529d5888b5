// The registration views over previews the document filled from written series.
#include <algorithm>
#include <cstdlib>

#include "registration3d/CColorScale2D.h"
#include "tests/registration3d/reg3d_fixture.h"

namespace {

// An empty vector also counts as all zero, so expecting false proves both that the plane has
// pixels and that at least one was written.
bool AllZero(const std::vector<uint8_t>& v) {
    return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

// The steps share one panel and build on each other: each call starts from the position, pose and
// planes the previous one left, so their order matters.
TEST_F(Reg3DPanelTest, ExtractionFollowsPositionAndPoseAsTheSidesNeedIt) {
    LoadPair(Series("tar_rec"), Series("ref_rec"));
    std::string message;
    const int centre[3] = {12, 12, 4};
    ASSERT_EQ(panel.RetrieveViews(message, centre, nullptr, nullptr, 1), 1) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(panel.bTargetViewsStale, 0);
    EXPECT_EQ(panel.bReferenceViewsStale, 0);
    EXPECT_FALSE(AllZero(panel.pReferencePlane[2][0]));
    // The transaxial window splits the position: x and y place the cross-hair, z = 4 picks the
    // slice.
    EXPECT_EQ((std::vector<int>{windows[0].ptCross[0], windows[0].ptCross[1], windows[0].iSlice}),
              (std::vector<int>{12, 12, 4}));
    EXPECT_EQ(doc.iCurZ, 4);
    EXPECT_EQ(windows[0].dib.GetDimensions(false).cx, 24);

    // Alpha 360 extracts as Alpha 0.
    RigidTransParams turned;
    turned.angle[0] = 360.0f;
    ASSERT_EQ(panel.RetrieveViews(message, nullptr, nullptr, &turned, 0), 1);
    // This has to be a copy, because the next retrieval writes into the same plane. The comparison
    // is then byte for byte, with no tolerance.
    const std::vector<uint8_t> at360 = panel.pTargetPlane[2][0];
    RigidTransParams none;
    ASSERT_EQ(panel.RetrieveViews(message, nullptr, nullptr, &none, 0), 1);
    EXPECT_EQ(panel.pTargetPlane[2][0], at360);

    // A pose change alone re-extracts the target only; a cross-hair move both sides.
    std::fill(panel.pReferencePlane[2][0].begin(), panel.pReferencePlane[2][0].end(), 0);
    // Zeroed planes act as markers: a side that is extracted again becomes non-zero, a side left
    // alone stays zero.
    std::fill(panel.pTargetPlane[2][0].begin(), panel.pTargetPlane[2][0].end(), 0);
    RigidTransParams shifted;
    shifted.shift[0] = 2;
    ASSERT_EQ(panel.RetrieveViews(message, nullptr, nullptr, &shifted, 0), 1);
    EXPECT_FALSE(AllZero(panel.pTargetPlane[2][0]));
    EXPECT_TRUE(AllZero(panel.pReferencePlane[2][0]));
    // The reference plane is still zero from the marking above, so non-zero pixels after this move
    // can only come from a new extraction.
    const int moved[3] = {10, 11, 5};
    ASSERT_EQ(panel.RetrieveViews(message, moved, nullptr, nullptr, 0), 1);
    EXPECT_FALSE(AllZero(panel.pReferencePlane[2][0]));
    EXPECT_EQ(panel.viewPos[2], 5);

    // MIP view: nothing stale, nothing done.
    panel.SetViewOption(1);
    EXPECT_EQ(panel.bTargetViewsStale + panel.bReferenceViewsStale, 0);  // retrieved at once
    EXPECT_EQ(panel.RetrieveViews(message, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(Reg3DPanelTest, TheFusedDisplayWeighsTheSidesByTheBlend) {
    LoadPair(Series("tar_rec"), Series("ref_rec"));
    std::string message;
    const int centre[3] = {12, 12, 4};
    ASSERT_EQ(panel.RetrieveViews(message, centre, nullptr, nullptr, 0), 1);
    panel.iBlendPercent = 30;
    ASSERT_TRUE(panel.UpdateViews(2, 0, 0, 1, 0));
    // The weights are twice the shares and add up to 200: a blend of 30 gives the target 2 * 30 =
    // 60 and the reference 2 * (100 - 30) = 140.
    EXPECT_EQ(windows[0].setTarget.iWeight[0], 60);
    EXPECT_EQ(windows[0].setReference.iWeight[0], 140);
    EXPECT_EQ(windows[0].bRgb, 1);
    EXPECT_EQ(panel.lastShown.shown, 2);
    panel.UpdateControls(2, 0, "Fused");
    // The picture is saved only when the environment variable is set; no expectation depends on
    // it.
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        panel.resize(420, 760);
        panel.grab().save(QString(out) + "/reg3d_panel_fused.png");
    }
    ASSERT_TRUE(panel.UpdateViews(0, 0, 0, 1, 0));
    EXPECT_EQ(windows[0].nCaptionLines, 1);

    // Without the two-dimensional key the legend only takes the mode and a share inside (0, 1).
    panel.bColorScale2D = 0;
    panel.SetFusionColorScale(1, 0.25f, 1.0f);
    EXPECT_EQ(panel.iFusionScheme, 1);
    EXPECT_EQ(panel.iBlendPercent, 25);
    // A share of 1.0 lies outside the open interval, so the blend stays at 25 while the mode still
    // changes to 0.
    panel.SetFusionColorScale(0, 1.0f, 1.0f);
    EXPECT_EQ(panel.iFusionScheme, 0);
    EXPECT_EQ(panel.iBlendPercent, 25);
    // With it, the key's captions are the full scales of the two sides.
    panel.bColorScale2D = 1;
    panel.SetFusionColorScale(1, 0.5f, 1.0f);
    EXPECT_EQ(panel.colorScale2D->iMode, 1);
    EXPECT_EQ(panel.colorScale2D->caption[1], "255");
    std::string low, high, third, fourth;
    panel.iShownImage = 2;
    panel.GetDisplayRangeText(low, high, third, fourth, 1);
    // The second pair comes back high end first, the reverse of the first pair.
    EXPECT_EQ(low + "|" + high + "|" + third + "|" + fourth, "0|255|255|0");
}
