// The data-information dialog's view of the 2D registration pair.
#include <gtest/gtest.h>

#include "registration2d/engine/RegDataInfoPair.h"
#include "tests/support/reg_side_fixture.h"

namespace {

// pixelMm is in millimetres while the dialog's rows are in micrometres: 0.02 here is shown as
// 20.000.
RegImage2D Image(int w, int h, float pixelMm) {
    RegImage2D image;
    image.Shape(w, h, 8);
    image.pixelSizeX = image.pixelSizeY = pixelMm;
    return image;
}

}  // namespace

TEST(RegDataInfoPair, RowsOfAReadyPair) {
    const RegImage2D t = Image(100, 80, 0.02f), r = Image(120, 90, 0.01f);
    // The grid takes the reference's 0.01 mm pixels. The target then covers 100 x 0.02 / 0.01 =
    // 200 by 160 of them, more than the reference's 120 by 90, and so sets the grid's size.
    const RegGrid2D g = MakeRegGrid(t, r, false);
    // The pair keeps the addresses of both images and of the grid, so all three must outlive it.
    RegDataInfoPair p{&t, &r, &g, "/d/a.tif", "/d/b.tif", true, true, true};
    const auto rows = DataInfoRows2D(p);
    ASSERT_EQ(rows.size(), 3u);
    // In each row, column 0 is the label, 1 the common grid, 2 the target and 3 the reference.
    EXPECT_EQ(rows[0][2], "a.tif");
    EXPECT_EQ(rows[0][3], "b.tif");
    EXPECT_EQ(rows[1][1], "200 x 160");
    EXPECT_EQ(rows[1][2], "100 x 80");
    EXPECT_EQ(rows[2][1], "10.000 x 10.000");
    EXPECT_EQ(rows[2][2], "20.000 x 20.000");
}

// A null target and a null grid must be bearable everywhere: their columns fall back to
// placeholder texts while the reference's column is still filled in.
TEST(RegDataInfoPair, SideStatesAndModify) {
    const RegImage2D r = Image(120, 90, 0.01f);
    // Only the reference has been read; nothing prepared.
    RegDataInfoPair p{nullptr, &r, nullptr, "", "/d/b.tif", false, true, false};
    EXPECT_EQ(TargetState(p), 0);
    EXPECT_EQ(ReferenceState(p), 1);
    const auto rows = DataInfoRows2D(p);
    EXPECT_EQ(rows[0][2], "- not loaded -");
    EXPECT_EQ(rows[1][1], "- not loaded -");
    EXPECT_EQ(rows[1][2], "---");
    EXPECT_EQ(rows[2][3], "10.000 x 10.000");
    // The target side is not tested; the reference's must be at least 0.001.
    EXPECT_TRUE(DataInfoSizesValid(p, 5, 0));
    // The sizes go in the order reference, target. 0.0005 is below the limit and fails, although
    // the 5 given for the target would pass.
    EXPECT_FALSE(DataInfoSizesValid(p, 0.0005f, 5));
    // A change of less than 0.001 µm is none.
    ApplyDataInfoSizes2D(p, 10.0005f, 0);
    EXPECT_FALSE(p.bModified);
    // The images are read through const pointers, so a 2D change is left in the pair as a new size
    // in micrometres plus bModified. The target's new size stays 0 because that side was never
    // read.
    ApplyDataInfoSizes2D(p, 12.5f, 0);
    EXPECT_TRUE(p.bModified);
    EXPECT_FLOAT_EQ(p.fNewReferencePixelSize, 12.5f);
    EXPECT_EQ(p.fNewTargetPixelSize, 0);
}

using Side3D = tq::test::RegSide3D;

TEST(RegDataInfoPair, RowsOfALoaded3DPair) {
    Side3D t("/d/tar_rec0020.tif", 101, 2), r("/d/ref_rec0020.tif", 101, 1);
    ImgDscpGlobal common;
    common.pixelSizeX = common.pixelSizeY = 0.010f;
    RegDataInfoPair p;
    p.b3D = true;
    p.target3D = t.side;
    p.reference3D = r.side;
    p.common = &common;
    p.bLoaded = true;
    EXPECT_EQ(TargetState(p), 2);
    const DataInfoTable rows = DataInfoRows(p);
    // The loaded volume's 50 pixels of 20 micrometres span the same width as 100 pixels of 10,
    // hence the ratio 2.0. Both sides have 50 slices from 20 on: the target with step 2 ends at 20
    // + 49 x 2 = 118, the reference with step 1 at 69. The loaded range 10 to 34 counts both ends,
    // which makes 25 slices.
    const DataInfoTable want = {
        {"Prefix", "---", "tar_rec", "ref_rec"},
        {"X x Y", "50 x 40", "100 x 80", "100 x 80"},
        {"Pixel (um)", "20.000 x 20.000", "10.000 x 10.000", "10.000 x 10.000"},
        {"Pixel (ratio)", "2.0 x 2.0*", "2.0 x 2.0", "2.0 x 2.0"},
        // The reference's own step of 1, the target's of 2.
        {"Z-range", "[10-34](25 slices)", "[20-118](step: 2)", "[20-69](step: 1)"},
    };
    EXPECT_EQ(rows, want);
    // bUseTargetResolution was left at its default, so the note names the reference volume.
    EXPECT_EQ(DataInfoNote(p),
              "*Relative to original pixel size in reference volume (the common pixel size)");
    // Not yet set up: the loaded column and the note are empty.
    p.bLoaded = false;
    EXPECT_EQ(DataInfoRows(p)[1][1], "- not loaded -");
    EXPECT_EQ(DataInfoRows(p)[4][1], "---");
    EXPECT_EQ(DataInfoNote(p), "");
}

TEST(RegDataInfoPair, OriginalSizeIsNamedOnlyBeyondAThousandth) {
    Side3D t("/d/tar_rec0020.tif", 1, 1);
    RegDataInfoPair p;
    p.b3D = true;
    p.target3D = t.side;
    // The original size comes from the file's density: 100000 pixels per metre are 10 micrometres.
    // It is named only if the two sizes differ by more than 0.001, so 10.0009 shows none even
    // though it is printed as 10.001.
    struct Case {
        float micrometres, densityX;
        const char* shown;
    } cases[] = {
        {10.0f, 100000, "10.000 x 10.000"},
        {10.0009f, 100000, "10.001 x 10.001"},
        {10.002f, 100000, "10.002 x 10.002(orig: 10.000 x 10.000)"},
        {12.5f, 100000, "12.500 x 12.500(orig: 10.000 x 10.000)"},
        // A file without a density names no original size.
        {12.5f, 0, "12.500 x 12.500"},
    };
    for (const Case& c : cases) {
        // The size is changed in the fixture's descriptor, which the pair's side refers to, but
        // the density is a plain value in the pair's own copy of the side and has to be set there.
        t.dscp.pixelSizeX = t.dscp.pixelSizeY = c.micrometres / 1000.0f;
        p.target3D.densityX = p.target3D.densityY = c.densityX;
        EXPECT_EQ(DataInfoRows(p)[2][2], c.shown) << c.micrometres;
    }
}

TEST(RegDataInfoPair, SideStates3D) {
    // State 0 is unusable: no channel, fewer than four index digits, or a path too short for them.
    // State 1 is a side that is only named, up to 100 channels; from 101 on the side counts as
    // loaded, state 2.
    struct Case {
        int channels, digits;
        const char* path;
        int state;
    } cases[] = {
        {0, 4, "/d/a0001.tif", 0},   {1, 3, "/d/a0001.tif", 0}, {1, 4, "/d/a", 0},
        {1, 4, "/d/a0001.tif", 1},   {100, 4, "/d/a0001.tif", 1}, {101, 4, "/d/a0001.tif", 2},
    };
    for (const Case& c : cases) {
        RegDataInfoSide3D s;
        s.channels = c.channels;
        s.digits = c.digits;
        s.firstPath = c.path;
        EXPECT_EQ(DataInfoSideState3D(s), c.state) << c.channels << " " << c.digits << " " << c.path;
    }
}

// Asking and applying are separate steps. DataInfoConfirmation3D builds the question and also sets
// bModified when loaded data would have to be reloaded; ApplyDataInfoSizes3D then writes the sizes
// into the descriptors.
TEST(RegDataInfoPair, Modify3DAsksAndAppliesEachSidesOwnStep) {
    Side3D t("/d/tar_rec0020.tif", 101, 2), r("/d/ref_rec0020.tif", 101, 3);
    RegDataInfoPair p;
    p.b3D = true;
    p.target3D = t.side;
    p.reference3D = r.side;
    // Less than 0.001 µm is no change: only "Continue?" and no reload.
    EXPECT_EQ(DataInfoConfirmation3D(p, 10.0005f, 10.0f), "Continue?");
    EXPECT_FALSE(p.bModified);
    EXPECT_EQ(DataInfoConfirmation3D(p, 12.0f, 10.0f),
              "Reference image pixel size will be modified: 10.000000 -> 12.000000 micron. "
              "Datasets will be reloaded after modification. Continue?");
    EXPECT_TRUE(p.bModified);
    ApplyDataInfoSizes3D(p, 12.0f, 10.0f);
    EXPECT_FLOAT_EQ(r.dscp.pixelSizeX, 0.012f);
    EXPECT_FLOAT_EQ(r.dscp.pixelSizeY, 0.012f);
    // The size in z is the new pixel size times the side's own slice step: 0.012 x 3 = 0.036. The
    // target stays at 0.010 x 2 = 0.020.
    EXPECT_FLOAT_EQ(r.dscp.pixelSizeZ, 0.036f);  // the reference's step 3, not the target's 2
    EXPECT_FLOAT_EQ(t.dscp.pixelSizeZ, 0.020f);
    // Only named sides: a change is no reload; a side not loaded is neither tested nor changed.
    Side3D named("/d/ref_rec0020.tif", 1, 1);
    RegDataInfoPair q;
    q.b3D = true;
    q.reference3D = named.side;
    EXPECT_TRUE(DataInfoSizesValid(q, 5.0f, 0.0f));
    // The size does change, from 10 to 5, so the question names it. With nothing loaded there is
    // nothing to reload, so that sentence is left out and bModified stays false.
    EXPECT_EQ(DataInfoConfirmation3D(q, 5.0f, 0.0f),
              "Reference image pixel size will be modified: 10.000000 -> 5.000000 micron. "
              "Continue?");
    EXPECT_FALSE(q.bModified);
}
