// A window stretched to the voxel sizes (a coronal view of slices four times thicker than the
// pixels are wide) draws, hits and drags its ROI box on the picture's own rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <vector>

#include "display/CImageWinEx.h"
#include "tests/display/message_receiver.h"

namespace {

// 64 columns by 32 slices shown 64 x 128: one screen pixel per column, four rows per slice.
struct StretchedWindow {
    tq::test::MessageReceiver embedder;
    CImageWinEx* win = new CImageWinEx(&embedder);

    StretchedWindow() {
        embedder.resize(200, 200);
        win->setGeometry(0, 0, 64, 128);
        win->bKeepAspect = 0;
        win->iCrossMode = 0;
        win->dib.Create({64, 32}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
        std::fill_n(win->dib.GetBits(), win->dib.GetImageSize(), uint8_t{90});
        win->roi.nShape = 1;
        win->roi.szImage = {64, 32};
        const RECT box{10, 5, 50, 15};  // slices 5 to 15 from the top
        win->roi.SetState(1, 1, &box, nullptr);
        embedder.show();
        QApplication::processEvents();
    }
    QImage Grab() { return win->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The rows of column x that the box's outline inverts.
    std::vector<int> OutlineRows(int x) {
        const QImage with = Grab();
        const int sign = win->roi.iSign;
        win->roi.iSign = 0;
        const QImage without = Grab();
        win->roi.iSign = sign;
        std::vector<int> rows;
        for (int y = 0; y < 128; ++y)
            if (with.pixel(x, y) != without.pixel(x, y)) rows.push_back(y);
        return rows;
    }
};

TEST(StretchedRoi, TheBoxLiesOnItsSlicesRows) {
    StretchedWindow w;
    EXPECT_EQ(w.OutlineRows(20), (std::vector<int>{20, 59}));  // the outline's last row
}

TEST(StretchedRoi, DraggingTheBottomEdgeEightRowsMovesItTwoSlices) {
    StretchedWindow w;
    const POINT edge{30, 60}, moved{30, 68};  // the bottom edge's handle, at its middle
    w.win->OnMouseMove(0, edge);
    w.win->OnLButtonDown(MK_LBUTTON, edge);
    ASSERT_EQ(w.win->iRoiHit, kRoiHitBottom);
    w.win->OnMouseMove(MK_LBUTTON, moved);
    w.win->OnLButtonUp(0, moved);
    const RECT r = w.win->roi.rcBound;
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 17);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(w.OutlineRows(20), (std::vector<int>{20, 67}));
}

}  // namespace
