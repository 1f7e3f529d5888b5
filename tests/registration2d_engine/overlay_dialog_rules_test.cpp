/*
 * Checks the rules behind the overlay dialog without opening a window: how the set-up is derived,
 * what the rows say, how weights and ranges move, which slices and files are accepted, and when
 * saving is refused. Image sizes, densities, the log and the edits' values go through
 * BuildOverlaySetup into an OverlaySetup, the record from which the slice and save rules read. The
 * first test writes a small log into a temporary folder and reads it back. Several tests keep
 * changing one record from step to step, so their expectations depend on the order of the lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration2d/engine/overlay_dialog_rules.h"
#include "tests/support/temp_dir.h"

using tq::test::TempDir;
using tq::test::WriteFileBytes;

namespace {

// 200 x 100 images at 10 micrometres (100000 pixels per metre).
OverlaySetupInputs Inputs() {
    OverlaySetupInputs in;
    in.secondary = {200, 100, 16, 100000, 100000};
    in.primary = {200, 100, 16, 100000, 100000};
    in.secondaryCount = 2;
    in.secondarySliceCount = 50;
    in.secondaryFirstIndex = 3;
    return in;
}

}  // namespace

// Logged shifts are in micrometres. They are divided by the 10 micrometre pixel and change sign:
// 25 becomes -2.5 and -40 becomes 4.0. The rotation is taken over as it stands.
TEST(OverlayDialogRules, LoggedShiftsBecomeNegatedPixels) {
    TempDir dir;
    const std::string secondary = dir.file("xrf_0003.tif");
    WriteFileBytes(dir.file("xrf_.log"),
                   "[Registration with CT]\nTransaxial rotation=1.5\nX shift in micron=25\n"
                   "Y shift in micron=-40\n");
    // The log's name is the image's name without its four index digits and extension: xrf_0003.tif
    // leads to xrf_.log.
    EXPECT_EQ(OverlaySecondaryLog(secondary, 4), dir.file("xrf_.log"));
    OverlaySetupInputs in = Inputs();
    in.fromLog = true;
    in.logged = ReadOverlayLoggedTransform(OverlaySecondaryLog(secondary, 4));
    EXPECT_EQ(in.logged.shiftZUm, 0.0f);  // missing key
    const OverlaySetup s = BuildOverlaySetup(in);
    EXPECT_FLOAT_EQ(s.pixelSizeX, 10.0f);
    EXPECT_FLOAT_EQ(s.rotation, 1.5f);
    EXPECT_FLOAT_EQ(s.shiftX, -2.5f);
    EXPECT_FLOAT_EQ(s.shiftY, 4.0f);
    EXPECT_EQ(s.shiftZ, 0.0f);
    EXPECT_EQ(s.primaryBytes, 2);
    EXPECT_EQ(s.secondaryCount, 2);
    EXPECT_EQ(s.secondaryFirstIndex, 3);
    EXPECT_FLOAT_EQ(s.primaryCentreX, 100.0f);
    EXPECT_FLOAT_EQ(s.zoomX, 1.0f);

    // A secondary reconstructed in an ROI is re-centred on the primary.
    in.secondary.ppmX = in.secondary.ppmY = 50000;  // 20 micrometres: zoom 2
    // The expected centre is half of 400 less the two offsets: 200 - 30 = 170 across and 200 - 50
    // = 150 down.
    in.secondaryRoi = {400, 30, 50};
    const OverlaySetup roi = BuildOverlaySetup(in);
    EXPECT_FLOAT_EQ(roi.zoomX, 2.0f);
    EXPECT_FLOAT_EQ(roi.secondaryCentreX, 170.0f);
    EXPECT_FLOAT_EQ(roi.secondaryCentreY, 150.0f);
    // The secondary's centre is scaled by the zoom before it is taken from the primary's, and the
    // logged shift comes on top: 100 - 340 - 2.5 = -242.5 across, and 50 - 300 + 4 = -246 down.
    EXPECT_FLOAT_EQ(roi.shiftX, 100.0f - 170.0f * 2.0f - 2.5f);
    EXPECT_FLOAT_EQ(roi.shiftY, 50.0f - 2.0f * 150.0f + 4.0f);

    // Without a primary the secondary stands in and nothing is shifted.
    in.primary = {};
    // The log and the ROI are still set in the inputs, so the zeros below show that a missing
    // primary overrides both.
    const OverlaySetup none = BuildOverlaySetup(in);
    EXPECT_EQ(none.primaryBytes, 0);
    EXPECT_EQ(none.primaryWidth, 200);
    EXPECT_EQ(none.shiftX, 0.0f);
    EXPECT_EQ(none.rotation, 0.0f);
    // Without the log the edits' values are taken.
    in = Inputs();
    // The edits' shift is already in pixels: unlike a logged one it is neither divided nor
    // negated, and 0.4 stays 0.4.
    in.shiftZ = 0.4f;
    in.rotation = 2.0f;
    in.values.combineMode = 3;
    in.values.weights[1] = 9;
    const OverlaySetup edited = BuildOverlaySetup(in);
    EXPECT_FLOAT_EQ(edited.shiftZ, 0.4f);
    EXPECT_EQ(edited.blendMode, 3);
    EXPECT_EQ(edited.weight[1], 9);
}

TEST(OverlayDialogRules, SecondariesEndAtTheFirstShortPath) {
    // Counting stops at the entry that is too short to hold a name with an index, so the valid
    // path behind it is not counted. The array's remaining entries are empty strings.
    std::string paths[8] = {"/d/a_0001.tif", "/d/b_0001.tif", "short", "/d/c_0001.tif"};
    EXPECT_EQ(OverlaySecondaryCount(paths), 2);
}

TEST(OverlayDialogRules, RowTexts) {
    struct Case {
        int row;
        std::string path;
        uint32_t colour;
        uint16_t low, high;
        OverlayRowText expected;
    };
    // With two secondaries, row 0 is the primary, rows 1 and 2 are the secondaries and row 3 is
    // the combined image. A colour is printed from its highest byte to its lowest, so 0x0000FF
    // reads (0 0 255). A range with equal ends, such as 10 to 10, shows dashes. A path too short
    // to be an image, like "x.t", blanks everything but the row's name and its weight.
    const Case cases[] = {
        {0, "/d/bone_0012.tif", 0xFFFFFF, 0, 65535,
         {"Primary", "(255 255 255)", "[0, 65535]", "1", "bone_"}},
        {1, "/d/xrf_0000.tif", 0x0000FF, 10, 10, {"Secondary 1", "(0 0 255)", "---", "1", "xrf_0000.tif"}},
        {2, "x.t", 0x050505, 0, 255, {"Secondary 2", "---", "---", "1", "---"}},
        {3, "", 0, 0, 0, {"Combined", "---", "---", "1", "---"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const OverlayRowText t = OverlayRow(c.row, 2, c.path, 4, c.colour, c.low, c.high, 1);
        EXPECT_EQ(t.image, c.expected.image);
        EXPECT_EQ(t.colour, c.expected.colour);
        EXPECT_EQ(t.range, c.expected.range);
        EXPECT_EQ(t.weight, c.expected.weight);
        EXPECT_EQ(t.dataset, c.expected.dataset);
    }
}

// The arguments after the values are the selected row, the number of secondaries and whether the
// secondaries move together. The same record is carried through the whole test, so each expected
// weight builds on the calls before it.
TEST(OverlayDialogRules, WeightsStayWithinTheirBoundsAndUnify) {
    OverlayValues v;
    v.weights[1] = 255;
    v.weights[2] = 7;
    // 255 is the upper bound: a further raise is ignored and does not wrap round to 0.
    RaiseOverlayWeight(v, 1, 2, false);
    EXPECT_EQ(v.weights[1], 255);
    RaiseOverlayWeight(v, -1, 2, true);  // no selection, unified: every secondary
    EXPECT_EQ(v.weights[2], 8);
    RaiseOverlayWeight(v, 3, 2, true);  // "Combined": nothing
    EXPECT_EQ(v.weights[2], 8);
    RaiseOverlayWeight(v, 0, 2, true);
    EXPECT_EQ(v.weights[0], 2);
    v.weights[1] = 1;
    // Unified lowering looks at the selected row first. Row 1 is already at 1, so nothing moves,
    // not even row 2 at 8.
    LowerOverlayWeight(v, 1, 2, true);  // the selected one at 1: nothing
    EXPECT_EQ(v.weights[2], 8);
    // Row 2 can go down, from 8 to 7, and the others follow as far as they can: row 1 stays at the
    // lower bound of 1.
    LowerOverlayWeight(v, 2, 2, true);
    EXPECT_EQ(v.weights[1], 1);
    EXPECT_EQ(v.weights[2], 7);
    // No row is selected and weight 1 is at its lower bound, so weight 2 keeps its 7.
    LowerOverlayWeight(v, -1, 2, true);
    EXPECT_EQ(v.weights[2], 7);

    v.low[2] = 100;
    v.high[2] = 900;
    // The selected row, 2, is the source: its weight 7 and its range 100 to 900 are copied to the
    // other secondary.
    UnifyOverlaySecondaries(v, 2, 2);
    EXPECT_EQ(v.weights[1], 7);
    EXPECT_EQ(v.low[1], 100);
    EXPECT_EQ(v.high[1], 900);
    v.weights[1] = 3;
    UnifyOverlaySecondaries(v, 1, 1);  // one secondary: nothing to unify
    EXPECT_EQ(v.weights[1], 3);

    EXPECT_EQ(CheckOverlayRowValues(4, 0, 100), "");
    // Both faults are reported in one text, each on its own line. A range needs two different
    // ends, so 100 to 100 is refused; an empty text means the row is accepted.
    EXPECT_EQ(CheckOverlayRowValues(0, 100, 100),
              "Invalid weight(0): must be within [1, 255].\nInvalid range: 100 - 100\n");
}

TEST(OverlayDialogRules, SlicesHistogramAndFilters) {
    // The arguments are the wanted slice, the current one (-1 for none), the first index, the
    // count and the step. Fifty slices from 3 end at 52, so 53 and 2 fall outside, and 4 is
    // refused because it is already shown. With step 2 the last is 3 + 49 x 2 = 101.
    EXPECT_TRUE(OverlaySliceAcceptable(3, -1, 3, 50, 1));
    EXPECT_FALSE(OverlaySliceAcceptable(53, 4, 3, 50, 1));
    EXPECT_FALSE(OverlaySliceAcceptable(2, 4, 3, 50, 1));
    EXPECT_FALSE(OverlaySliceAcceptable(4, 4, 3, 50, 1));
    EXPECT_TRUE(OverlaySliceAcceptable(101, 4, 3, 50, 2));
    OverlaySetup s;
    s.shiftZ = 0.4f;
    s.zoomZ = 2.0f;
    EXPECT_EQ(OverlayPrimarySlice(s, 5), 10);
    s.shiftZ = 0.6f;
    EXPECT_EQ(OverlayPrimarySlice(s, 5), 11);

    // Each 16-bit sample is counted by its high byte: 0 and 255 fall in bin 0, 256 in bin 1, 65280
    // and 65535 in bin 255.
    const std::vector<uint16_t> px = {0, 255, 256, 65535, 65280};
    const std::vector<float> h = OverlayHistogram(px.data(), px.size());
    ASSERT_EQ(h.size(), 256u);
    EXPECT_EQ(h[0], 2);
    EXPECT_EQ(h[1], 1);
    EXPECT_EQ(h[255], 2);
    int low = 0, high = 0;
    // Each end goes to the nearest multiple of 256 and is then kept within 0 to 65535: 16500 / 256
    // = 64.45 gives 64 x 256 = 16384, 70000 is cut to 65535, -300 becomes 0, and 1000 goes up to
    // 1024.
    SnapOverlayRange(16500.0, 70000.0, low, high);
    EXPECT_EQ(low, 16384);
    EXPECT_EQ(high, 65535);
    SnapOverlayRange(-300.0, 1000.0, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1024);

    // Takes a whole path or a bare extension, in upper or lower case.
    EXPECT_EQ(OverlayFilterIndex("all"), 5);
    EXPECT_EQ(OverlayFilterIndex("/d/a_0001.TIF"), 1);
    EXPECT_EQ(OverlayFilterIndex("bmp"), 2);
    EXPECT_EQ(OverlayFilterIndex("x.Png"), 4);
}

TEST(OverlayDialogRules, SaveIsRefusedAtIdentityAndNamesTheOutput) {
    OverlaySetup s;
    // The missing primary is reported first, although this set-up is also still the identity. An
    // empty text means that saving may go ahead.
    EXPECT_EQ(OverlaySaveRefusal(false, s), "\nNo primary image available! ");
    EXPECT_EQ(OverlaySaveRefusal(true, s), "\nNo effective transformamtion parameter! ");
    s.zoomX = 1.05f;  // within a tenth: still the identity
    EXPECT_EQ(OverlaySaveRefusal(true, s), "\nNo effective transformamtion parameter! ");
    s.shiftZ = 0.4f;
    EXPECT_EQ(OverlaySaveRefusal(true, s), "");
    s.zoomX = 1;
    // The confirmation shows shifts cut towards zero, so -2.7 reads -2 and the 0.4 in z reads 0.
    // The rotation has one decimal: 12.25 reads 12.2.
    s.shiftX = -2.7f;
    s.rotation = 12.25f;
    const std::string first = TransformedFileName("/data/ct/bone_0005.tif", 4, 3);
    EXPECT_EQ(first, "/data/ct/bone_TransFormed_0003.tif");
    EXPECT_EQ(OverlaySaveConfirmation(s, first),
              "Transform the primary image by\n) rotation in the slice: 12.2 degrees\n "
              " x/y/z shift: -2 0 0 pixel\n  x/y/z zooming: 1.0 1.0 1.0 \n "
              " output folder: /data/ct/\n first file: bone_TransFormed_0003.tif\n Continue?");
    // "/a.tif" has no room for a four-digit index before the extension, so no output name can be
    // formed and the result is empty.
    EXPECT_EQ(TransformedFileName("/a.tif", 4, 1), "");

    EXPECT_EQ(TransformedTypeRefusal("/d/a_0001.tif", 16), "");
    EXPECT_EQ(TransformedTypeRefusal("/d/a_0001.png", 8), "");
    EXPECT_EQ(TransformedTypeRefusal("/d/a_0001.tif", 8),
              "\nThe primary image (8-bit, \"tif\") cannot be saved transformed: only 16-bit TIFF "
              "and 8-bit BMP, JPG or PNG images are written. ");
    // Bit depth and file type are judged together: PNG passes with 8 bits above but not with 16,
    // and TIFF is the other way round.
    EXPECT_NE(TransformedTypeRefusal("/d/a_0001.png", 16), "");
}
