// The document's VOIs taken from the main view's box, with the multi-VOI panel's couplings.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "tests/shell/view_fixture.h"

namespace {

// Every test starts with a loaded volume, a box and the multi-VOI panel shown, since the document
// refuses to take the box when one of these conditions is broken.
struct VoiFromView : ::testing::Test {
    ViewFixture f;
    void SetUp() override {
        f.LoadVolume();
        f.SetBox();  // x 10..30, y 20..40, z 5..15
        f.ShowMultiVoiPanel();
    }
    // A second VOI at (1, 2, 3) of 4 x 5 x 6.
    void AddSecondVoi() {
        // The record is written straight into the list, so the count has to be raised by hand; an
        // index at or beyond it is refused.
        f.doc.voiList.pVoi[1] = VoiRecord{1, 2, 3, 4, 5, 6, 0, 0, "B"};
        f.doc.voiList.nVoi = 2;
    }
    // Start first, then size, in the order x, y, z; the expected lists below rely on it.
    std::vector<int> Voi(int i) const {
        const VoiRecord& v = f.doc.voiList.pVoi[i];
        return {v.xStart, v.yStart, v.zStart, v.nWidth, v.nHeight, v.nSlices};
    }
    // Moves the view's box by (dx, dy, dz) voxels, keeping its size.
    void MoveBox(int dx, int dy, int dz) {
        // The transaxial window holds x and y, the coronal one x and z, so x changes in both. Rows
        // count from the top, hence the subtraction: dy = -3 takes the rows 8..28 to 11..31, which
        // is y = 48 - 31 = 17. The sagittal rectangle is left alone, and the results below do not
        // depend on it.
        RECT t = f.view.Window(kWinTransaxial)->roi.rcBound;
        RECT c = f.view.Window(kWinCoronal)->roi.rcBound;
        t.left += dx, t.right += dx, t.top -= dy, t.bottom -= dy;
        c.left += dx, c.right += dx, c.top -= dz, c.bottom -= dz;
        f.view.Window(kWinTransaxial)->roi.SetRect(t);
        f.view.Window(kWinCoronal)->roi.SetRect(c);
    }
};

TEST_F(VoiFromView, TheBoxIsReadBottomUpIntoTheCurrentVoi) {
    f.frame.multiVoi.currentVoi = 0;
    // The index -1 stands for the panel's current VOI, which is 0 here. As it is current already,
    // no SetCurrentVoi is expected.
    ASSERT_TRUE(f.doc.UpdateVoiFromView(-1, false));
    EXPECT_EQ(Voi(0), (std::vector<int>{10, 20, 5, 20, 20, 10}));
    EXPECT_NE(f.IndexOf("RefreshList()"), -1);
    EXPECT_NE(f.IndexOf("SelectVoi(0, 1)"), -1);
    EXPECT_TRUE(f.Calls("SetCurrentVoi").empty());
}

TEST_F(VoiFromView, ShiftAllMovesTheOthersByTheSameAmounts) {
    AddSecondVoi();
    // Stores the box in VOI 0 first. The later shift is the difference between the moved box and
    // this record, and shiftAll is still off, so VOI 1 stays where it is.
    ASSERT_TRUE(f.doc.UpdateVoiFromView(0, false));
    f.frame.multiVoi.shiftAll = true;
    MoveBox(5, -3, 2);
    ASSERT_TRUE(f.doc.UpdateVoiFromView(0, true));
    EXPECT_EQ(Voi(0), (std::vector<int>{15, 17, 7, 20, 20, 10}));
    // The shift (5, -3, 2) applied to (1, 2, 3) gives (6, -1, 5); the negative start is kept and
    // the size is untouched.
    EXPECT_EQ(Voi(1), (std::vector<int>{6, -1, 5, 4, 5, 6}));  // not clipped
    EXPECT_NE(f.IndexOf("SetCurrentVoi(0)"), -1);
}

TEST_F(VoiFromView, SameVoiGivesAllTheResizedSize) {
    AddSecondVoi();
    f.frame.multiVoi.sameVoi = true;
    ASSERT_TRUE(f.doc.UpdateVoiFromView(0, false));
    // The second VOI was 4 x 5 x 6 and takes over the 20 x 20 x 10 of the box. Only the sizes are
    // checked here, not the start.
    EXPECT_EQ(Voi(1)[3], 20);
    EXPECT_EQ(Voi(1)[4], 20);
    EXPECT_EQ(Voi(1)[5], 10);
}

TEST_F(VoiFromView, RefusedWithoutThePanelTheDisplayOrTheVoi) {
    const std::vector<int> before = Voi(0);
    struct Case {
        const char* what;
        std::function<void(ViewFixture&)> set;
    };
    const Case cases[] = {
        {"panel hidden", [](ViewFixture& v) { v.frame.barsVisible[ControlBar::MultipleVoi] = false; }},
        {"no panel", [](ViewFixture& v) { v.frame.multiVoiPanel = nullptr; }},
        {"VOIs not shown", [](ViewFixture& v) { v.doc.bShowVoi = 0; }},
        {"2D viewing", [](ViewFixture& v) { v.doc.iViewMode = 1; }},
        {"list of another volume", [](ViewFixture& v) { v.doc.voiList.nCurWidth = 32; }},
    };
    for (const Case& c : cases) {
        ViewFixture& v = f;
        // The cases share one fixture, so what a case changes is put back after it. Otherwise a
        // later case could be refused for an earlier reason. The visibility of the bar is restored
        // separately below.
        const auto saved = std::make_tuple(v.frame.multiVoiPanel, v.doc.bShowVoi, v.doc.iViewMode,
                                           v.doc.voiList.nCurWidth);
        c.set(v);
        // Cleared after the change, so an empty log shows that the refusal itself touched neither
        // the list nor the panel.
        f.frame.log.clear();
        EXPECT_FALSE(f.doc.UpdateVoiFromView(0, true)) << c.what;
        EXPECT_EQ(Voi(0), before) << c.what;
        EXPECT_TRUE(f.frame.log.empty()) << c.what;
        std::tie(v.frame.multiVoiPanel, v.doc.bShowVoi, v.doc.iViewMode, v.doc.voiList.nCurWidth) =
            saved;
        v.frame.barsVisible[ControlBar::MultipleVoi] = true;
    }
    // All conditions hold again at this point, so the index alone causes the refusal: the list has
    // a single VOI.
    EXPECT_FALSE(f.doc.UpdateVoiFromView(1, false)) << "beyond the list";
}

}  // namespace
