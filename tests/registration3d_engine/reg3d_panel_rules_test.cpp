/*
 * Checks the arithmetic and texts behind the 3D registration panel: list rows, titles, fused
 * weights, stored VOI boxes and the table of transformation values. The tests share no state, so
 * they may run in any order. The longest path is that of the VOI: a reference is first centred in
 * a preview, a stored box is placed through that placement, and the boxes are then turned back
 * into the stored numbers.
 */
#include <gtest/gtest.h>

#include "registration3d/engine/reg3d_panel_rules.h"

// Kind 1 takes its channel as the row, kind 0 follows the target rows with channels counted from 1
// (3 + 1 - 1 = 3), and kind 2 comes after both sides (3 + 2 = 5). An empty side still takes one
// row, so 2 and 0 give row 3. Bad kinds and channels give -1.
TEST(RegPanelRules, ListRowsCountPlaceholderRowsForEmptySides) {
    struct Case {
        int kind, channel, target, reference, row;
    };
    const Case cases[] = {
        {2, 7, 3, 2, 5},   {2, 0, 2, 0, 3},     {2, 0, 102, 101, 3}, {0, 1, 3, 2, 3},
        {0, -1, 3, 2, -1}, {1, 1, 3, 2, 1},     {1, -2, 3, 2, -1},   {3, 0, 3, 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegListRow(c.kind, c.channel, c.target, c.reference), c.row)
            << c.kind << " " << c.channel << " " << c.target << " " << c.reference;
    // The reverse lookup must agree with those rows: row 4 is kind 0 with channel 2, row 5 the
    // fused one, and a row past the end gives (4, -1).
    EXPECT_EQ(RegListRowImage(1, 3, 2), std::make_pair(1, 1));
    EXPECT_EQ(RegListRowImage(4, 3, 2), std::make_pair(0, 2));
    EXPECT_EQ(RegListRowImage(5, 3, 2), std::make_pair(2, 0));
    EXPECT_EQ(RegListRowImage(6, 3, 2), std::make_pair(4, -1));
}

TEST(RegPanelRules, TitlesAndTheFusionCycle) {
    // The second argument is the number of digits before the extension; they are cut off and
    // replaced by as many zeros.
    EXPECT_EQ(FusedTitle("/data/scan_0012.tif", 4), "/data/scan__Fusion_0000.bmp");
    EXPECT_EQ(FusedTitle("/data/scan_00000012.tif", 8), "/data/scan__Fusion_00000000.bmp");
    EXPECT_EQ(RegistrationTitle("/t/mouse_0000.bmp", 4, "/r/rat_rec0001.tif", 4),
              "3D reg: mouse_ <> rat_rec");
    EXPECT_EQ(NextFusionScheme(0, true), 1);
    EXPECT_EQ(NextFusionScheme(1, true), 2);
    EXPECT_EQ(NextFusionScheme(2, true), 0);
    EXPECT_EQ(NextFusionScheme(1, false), 0);
}

TEST(RegPanelRules, FusedWeightsKeyRangesAndZCentre) {
    // The percentage is doubled before it scales the weight: 100 x 2 x 30 / 100 = 60, and the
    // other side gets 2 x 70 = 140. At 50 both keep their own weight.
    EXPECT_EQ(BlendedWeight(100, 30, true), 60);
    EXPECT_EQ(BlendedWeight(100, 30, false), 140);
    EXPECT_EQ(BlendedWeight(55, 50, true), 55);
    int lo = -1, hi = -1;
    // Two-byte limits are divided by 256 to reach the 8-bit scale: 1024 becomes 4 and 40960
    // becomes 160.
    ASSERT_TRUE(KeyRange(1024, 40960, 2, lo, hi));
    EXPECT_EQ(lo, 4);
    EXPECT_EQ(hi, 160);
    ASSERT_TRUE(KeyRange(10, 200, 1, lo, hi));
    EXPECT_EQ(hi, 200);
    EXPECT_FALSE(KeyRange(5, 4, 1, lo, hi));

    ImgDscpGlobal d;
    d.NrSlice = 40;
    d.pixelSizeZ = 0.01f;
    d.zOrigin = 0.1f;
    Img3DRecord p;
    p.depth = 30;
    p.pixelSizeZ = 0.02f;
    p.zPosition = 0.05f;
    EXPECT_FLOAT_EQ(PreviewZCentre(p), 15);  // the record without a description: half its depth
    p.pImgDscpGlobal = &d;
    // The reference centre, 0.2 + 0.1, less the preview's start of 0.05 is 0.25, which is 12.5
    // preview slices of 0.02.
    EXPECT_FLOAT_EQ(PreviewZCentre(p), (40 * 0.5f * 0.01f + 0.1f - 0.05f) / 0.02f);
    // A pixel size of zero must give 0 and not a division by zero.
    p.pixelSizeZ = 0;
    EXPECT_FLOAT_EQ(PreviewZCentre(p), 0);
}

TEST(RegPanelRules, StoredVoiPlacesAndComesBackAndScalesByTheRealRatio) {
    ImgDscpGlobal ref;
    ref.width = 80;
    ref.height = 60;
    ref.NrSlice = 40;
    ref.pixelSizeX = ref.pixelSizeY = ref.pixelSizeZ = 0.01f;
    Img3DRecord preview;
    preview.width = 100;
    preview.height = 70;
    preview.depth = 50;
    preview.pixelSizeX = preview.pixelSizeY = preview.pixelSizeZ = 0.01f;
    // The reference sits in the middle of the preview: (100 - 80) / 2 = 10 columns and (70 - 60) /
    // 2 = 5 rows.
    const ReferencePlacement place = PlaceReference(ref, preview);
    EXPECT_EQ(place.extent[0], 80);
    EXPECT_FLOAT_EQ(place.offset[0], 10);
    EXPECT_EQ(place.extent[1], 60);
    EXPECT_FLOAT_EQ(place.offset[1], 5);

    const int32_t start[3] = {4, 6, 8}, size[3] = {20, 10, 12}, same[3] = {80, 60, 40};
    RegVoiBoxes boxes;
    // Columns add the offset, 4 + 10 = 14. Rows and slices are stored from the bottom but drawn
    // from the top, so start 6 + 5 gives the lower edge 70 - 11, and slice 8 + 5 gives 50 - 13.
    ASSERT_TRUE(PlaceStoredVoi(start, size, same, place, 100, 70, 50, 70, 50, boxes));
    EXPECT_EQ(boxes.t[0], 14);
    EXPECT_EQ(boxes.t[1], 34);
    EXPECT_EQ(boxes.t[3], 70 - 11);
    EXPECT_EQ(boxes.c[3], 50 - 13);
    EXPECT_EQ(boxes.s[0], 13);
    int32_t s0[3], s1[3], extent[3];
    // Reading the boxes back must undo both the offsets and the flip, or a VOI would drift each
    // time it is stored and loaded.
    StoredVoiFromBoxes(boxes, place, 70, 50, s0, s1, extent);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(s0[k], start[k]) << k;
        EXPECT_EQ(s1[k], size[k]) << k;
        EXPECT_EQ(extent[k], same[k]) << k;
    }
    // Stored on a larger extent (twice): the box is half as large, never of size 0.
    const int32_t larger[3] = {160, 120, 80};
    // The ratio is 80 / 160 = 0.5, so 20 columns become 10 and 12 slices become 6.
    ASSERT_TRUE(PlaceStoredVoi(start, size, larger, place, 100, 70, 50, 70, 50, boxes));
    EXPECT_EQ(boxes.t[1] - boxes.t[0], 10);
    EXPECT_EQ(boxes.c[3] - boxes.c[2], 6);
    // Beyond the preview: refused.
    const int32_t far[3] = {85, 0, 0};
    EXPECT_FALSE(PlaceStoredVoi(far, size, same, place, 100, 70, 50, 70, 50, boxes));
}

TEST(RegPanelRules, TransformationRows) {
    RigidTransParams p;
    p.shift[0] = 1.23456f;
    p.angle[1] = -2;
    // Six pose values come first, then three states: 2 reads as yes, -1 as no, and an empty text
    // as unknown.
    const auto rows = TransParamRows(true, p, 2, -1, "");
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], std::make_pair(std::string("Shift in X (um)"), std::string("1.235")));
    EXPECT_EQ(rows[4], std::make_pair(std::string("Beta  (degree)"), std::string("-2.000")));
    EXPECT_EQ(rows[6].second, "Yes");
    EXPECT_EQ(rows[7].second, "No");
    EXPECT_EQ(rows[8].second, "Unknown");
    // Without a valid transformation the values passed in must not show through.
    for (const auto& row : TransParamRows(false, p, 1, 1, "x")) EXPECT_EQ(row.second, "---");
}
