// The data-information dialog's view of the 2D registration pair.
#include <gtest/gtest.h>

#include "registration2d/engine/RegDataInfoPair.h"

namespace {

RegImage2D Image(int w, int h, float pixelMm) {
    RegImage2D image;
    image.Shape(w, h, 8);
    image.pixelSizeX = image.pixelSizeY = pixelMm;
    return image;
}

}  // namespace

TEST(RegDataInfoPair, RowsOfAReadyPair) {
    const RegImage2D t = Image(100, 80, 0.02f), r = Image(120, 90, 0.01f);
    const RegGrid2D g = MakeRegGrid(t, r, false);
    RegDataInfoPair p{&t, &r, &g, "/d/a.tif", "/d/b.tif", true, true, true};
    const auto rows = DataInfoRows2D(p);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][2], "a.tif");
    EXPECT_EQ(rows[0][3], "b.tif");
    EXPECT_EQ(rows[1][1], "200 x 160");
    EXPECT_EQ(rows[1][2], "100 x 80");
    EXPECT_EQ(rows[2][1], "10.000 x 10.000");
    EXPECT_EQ(rows[2][2], "20.000 x 20.000");
}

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
    EXPECT_FALSE(DataInfoSizesValid(p, 0.0005f, 5));
    // A change of less than 0.001 µm is none.
    ApplyDataInfoSizes2D(p, 10.0005f, 0);
    EXPECT_FALSE(p.bModified);
    ApplyDataInfoSizes2D(p, 12.5f, 0);
    EXPECT_TRUE(p.bModified);
    EXPECT_FLOAT_EQ(p.fNewReferencePixelSize, 12.5f);
    EXPECT_EQ(p.fNewTargetPixelSize, 0);
}
