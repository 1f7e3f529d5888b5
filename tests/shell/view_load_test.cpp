// The view after a real volume load through the document, held in memory and on disk.
#include <gtest/gtest.h>

#include "tests/document/volume_load_fixture.h"
#include "tests/shell/view_fixture.h"
#include "tests/support/ScriptedUser.h"

TEST(MainViewLoad, RefreshAfterLoad3DShowsTheThreeViews) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "in memory" : "on disk");
        ScriptedUser user;
        tq::test::TempDir dir;
        const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 64, 48, 16);
        ViewFixture f;
        tq::test::PrepareLoad(f.doc, paths[0]);
        f.doc.bKeepInMemory = keep;
        ASSERT_EQ(f.doc.Load3D(), 16);
        // What the opening road sets after a load: both views shown, fit on.
        f.doc.bShowCoronal = f.doc.bShowSagittal = 1;
        f.doc.bFitToScreen = 1;
        f.view.RefreshAll();
        EXPECT_EQ(f.doc.iViewMode, 2);
        EXPECT_EQ(f.doc.nVolSlicesTotal, 16);
        SIZE t{}, c{}, s{};
        f.view.Window(kWinTransaxial)->GetImageSize(&t);
        f.view.Window(kWinCoronal)->GetImageSize(&c);
        f.view.Window(kWinSagittal)->GetImageSize(&s);
        EXPECT_EQ(t.cx, 64);
        EXPECT_EQ(t.cy, 48);
        EXPECT_EQ(c.cx, 64);
        EXPECT_EQ(c.cy, 16);
        EXPECT_EQ(s.cx, 16);
        EXPECT_EQ(s.cy, 48);
        for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal}) EXPECT_TRUE(f.view.Window(w)->isVisible());
        EXPECT_GT(f.doc.iZoomPercent, 100);
        EXPECT_NE(f.doc.pPlaneXY, nullptr);
    }
}
