// The view after a real volume load through the document, held in memory and on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "platform/qt/RegisteredMessageEvent.h"

#include "tests/document/volume_load_fixture.h"
#include "tests/shell/planes_of_files.h"
#include "tests/shell/view_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace {

// Loads the series of `first` in 3D through the document and refreshes the view, setting what the
// opening road sets after a load: both views shown, fit on.
void LoadAndRefresh(ViewFixture& f, const std::string& first, bool keep, int slices) {
    // PrepareLoad comes first and the memory choice after it, but before Load3D, which acts on it.
    tq::test::PrepareLoad(f.doc, first);
    f.doc.bKeepInMemory = keep;
    // A wrong slice count ends this helper alone, so callers test HasFatalFailure() before they
    // use the view.
    ASSERT_EQ(f.doc.Load3D(), slices);
    f.doc.bShowCoronal = f.doc.bShowSagittal = 1;
    f.doc.bFitToScreen = 1;
    f.view.RefreshAll();
}

}  // namespace

TEST(MainViewLoad, RefreshAfterLoad3DShowsTheThreeViews) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "in memory" : "on disk");
        ScriptedUser user;
        // Declared before the view fixture and so destroyed after it: the series stays on disk for
        // as long as the document lives, also when the volume is not held in memory.
        tq::test::TempDir dir;
        const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 64, 48, 16);
        ViewFixture f;
        LoadAndRefresh(f, paths[0], keep, 16);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        EXPECT_EQ(f.doc.iViewMode, 2);
        EXPECT_EQ(f.doc.nVolSlicesTotal, 16);
        // Each window shows two axes of the 64 x 48 x 16 volume: transaxial x by y, coronal x by z
        // (64 x 16), sagittal z by y (16 x 48).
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
        for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal})
            EXPECT_TRUE(f.view.Window(w)->isVisible());
        // Fitting so small a volume into a view of 640 x 480 has to enlarge it.
        EXPECT_GT(f.doc.iZoomPercent, 100);
        EXPECT_NE(f.doc.pPlaneXY, nullptr);
    }
}

namespace {

using tq::test::BmpRows;

// Fixes the width and height of the series written here, 64 x 48.
void ExpectPlanesThrough(CTarvelView& view, const std::vector<std::vector<uint8_t>>& slices, int x,
                         int y, int z) {
    tq::test::ExpectPlanesThrough(view, slices, 64, 48, x, y, z);
}

}  // namespace

TEST(MainViewLoad, NavigationFromTheBoxCentreAndADragShowsThePlanesOfTheFiles) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "in memory" : "on disk");
        ScriptedUser user;
        tq::test::TempDir dir;
        const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 64, 48, 16);
        // The expected pixels are read straight from the files, apart from the document's loading,
        // so both ways of holding the volume are measured against the same source.
        std::vector<std::vector<uint8_t>> slices;
        for (const std::string& p : paths) slices.push_back(BmpRows(p, 64, 48));
        ViewFixture f;
        f.view.navigateTo = nullptr;  // the document navigates
        f.frame.activeView = &f.view;
        LoadAndRefresh(f, paths[0], keep, 16);
        ASSERT_FALSE(testing::Test::HasFatalFailure());

        // The middle of the volume in whole numbers: (64 - 1) / 2 = 31, (48 - 1) / 2 = 23, and 7
        // of 16 slices. The message carries z in its first parameter and the x, y pair in its
        // second.
        const int32_t centre[2] = {31, 23};
        SendRegisteredMessage(&f.view, msgUpdateImageView, WParamOf(7), PointParam(centre));
        EXPECT_EQ(f.doc.iViewMode, 2);
        EXPECT_EQ(f.doc.nVolSlicesTotal, 16);
        ExpectPlanesThrough(f.view, slices, 31, 23, 7);

        // A left drag in the transaxial window to the client point of image (10, 5).
        f.frame.log.clear();
        // The drag moves x and y within the slice, so z must still be 7. The log was cleared just
        // before, so the SetPosition call found below comes from the drag and not from the
        // message.
        tq::test::DragInImage(*f.view.Window(kWinTransaxial), {31, 23}, {10, 5});
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        EXPECT_EQ(f.doc.iCurX, 10);
        EXPECT_EQ(f.doc.iCurY, 5);
        EXPECT_EQ(f.doc.iCurZ, 7);
        ExpectPlanesThrough(f.view, slices, 10, 5, 7);
        EXPECT_NE(f.IndexOf(tq::test::CallText("SetPosition", 1, 10, 5, 7, -1, 0)), -1);
    }
}

TEST(MainViewLoad, RefreshGivesTheFreshBitmapsTheDocumentsColourScheme) {
    ScriptedUser user;
    tq::test::TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 64, 48, 4);
    ViewFixture f;
    f.frame.activeView = &f.view;
    // Set before the load, so the bitmaps made for the new volume must pick the scheme up from the
    // document and not keep one of their own.
    f.doc.iColorScheme = 3;
    LoadAndRefresh(f, paths[0], true, 4);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal})
        EXPECT_EQ(f.view.Window(w)->dib.GetScheme(), 3);
}
