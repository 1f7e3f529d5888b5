// The document drawing a VOI record as the view's box and moving to its centre through the view.
#include <gtest/gtest.h>

#include "tests/shell/view_fixture.h"

namespace {

VoiRecord Record(int x, int y, int z, int w, int h, int d) {
    VoiRecord r{};
    r.xStart = x;
    r.yStart = y;
    r.zStart = z;
    r.nWidth = w;
    r.nHeight = h;
    r.nSlices = d;
    return r;
}

RECT RoiOf(CTarvelView& view, ViewWindow w) { return view.Window(w)->roi.rcBound; }

}  // namespace

TEST(MainViewVoiStatus, TheBoxIsDrawnAndItsCentreReachedAsTheWindowsWouldSendIt) {
    ViewFixture f;
    // The document reaches the view through the frame's active view; without one UpdateStatus
    // refuses, as the test below shows.
    f.frame.activeView = &f.view;
    f.LoadVolume();
    // Full-resolution voxels of a dataset loaded at half size in x and y.
    f.doc.iResizeX = f.doc.iResizeY = 2;
    ASSERT_TRUE(f.doc.UpdateStatus(Record(20, 40, 5, 40, 20, 10), 1, 1, 1, 1));
    const RECT t = RoiOf(f.view, kWinTransaxial), c = RoiOf(f.view, kWinCoronal),
               s = RoiOf(f.view, kWinSagittal);
    // x = 20 / 2 = 10 with width 40 / 2 = 20. y = 40 / 2 = 20 with height 10, counted from the
    // bottom of 48 rows: bottom = 28, top = 18.
    EXPECT_EQ((std::vector<long>{t.left, t.top, t.right, t.bottom}),
              (std::vector<long>{10, 18, 30, 28}));
    // z is not resized: bottom = 16 - 5 = 11, top = 11 - 10 = 1.
    EXPECT_EQ((std::vector<long>{c.left, c.top, c.right, c.bottom}),
              (std::vector<long>{10, 1, 30, 11}));
    // Slices run along x without a flip, 5..15; the rows are those of the transaxial window.
    EXPECT_EQ((std::vector<long>{s.left, s.top, s.right, s.bottom}),
              (std::vector<long>{5, 18, 15, 28}));
    EXPECT_EQ(f.doc.iUpdateMask, 7);
    // x = (10 + 30) / 2, y = 48 - (28 + 18) / 2, z = 16 - (11 + 1) / 2.
    EXPECT_EQ(f.Calls("NavigateTo"), std::vector<std::string>{"NavigateTo(20, 25, 10, 1, 255, 1)"});

    f.frame.log.clear();
    // The last argument is 0 this time: the box is drawn, but the view must not move to its
    // centre.
    ASSERT_TRUE(f.doc.UpdateStatus(Record(0, 0, 0, 8, 8, 4), 1, 1, 1, 0));
    EXPECT_TRUE(f.Calls("NavigateTo").empty());
}

TEST(MainViewVoiStatus, Refusals) {
    ViewFixture f;
    f.frame.activeView = &f.view;
    f.LoadVolume();
    struct Case {
        const char* name;
        int mode, a, width;
        bool noView;
    };
    // Each case breaks one condition and keeps the others valid (mode 2, numerator 1, width 10, a
    // view present), so a refusal can be traced to its cause.
    for (const Case& c :
         {Case{"2D viewing", 1, 1, 10, false}, Case{"zero numerator", 2, 0, 10, false},
          Case{"empty box", 2, 1, 0, false}, Case{"no view", 2, 1, 10, true}}) {
        SCOPED_TRACE(c.name);
        f.doc.iViewMode = c.mode;
        f.frame.activeView = c.noView ? nullptr : &f.view;
        // Starts each case with an empty log, so that a NavigateTo found below belongs to this
        // case.
        f.frame.log.clear();
        EXPECT_FALSE(f.doc.UpdateStatus(Record(1, 1, 1, c.width, 5, 5), c.a, 1, 1, 1));
        EXPECT_TRUE(f.Calls("NavigateTo").empty());
    }
}
