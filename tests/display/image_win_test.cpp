/*
 * Checks a shown window's client size, the placement of its image and its cursor shapes.
 */
#include <gtest/gtest.h>

#include "display/CImageWinEx.h"

namespace {

TEST(ImageWin, ModelFollowsTheClientSizeAndFieldsAreSetDirectly) {
    CImageWinEx win;
    win.resize(400, 300);
    win.show();
    EXPECT_EQ(win.szClient.cx, 400);
    EXPECT_EQ(win.szClient.cy, 300);
    win.iSlice = 7;
    win.bKeepAspect = 1;
    win.dib.Create({100, 50}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    RECT rect{};
    ASSERT_EQ(win.GetImageRect(&rect), 1);
    // At zoom 4 the 50 rows take 200 of the 300, leaving 50 above and below.
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.bottom, 250);
    EXPECT_EQ(win.cursors[CImageWinEx::kCursorSizeWE].shape(), Qt::SizeHorCursor);
    EXPECT_EQ(win.cursors[CImageWinEx::kCursorWait].shape(), Qt::WaitCursor);
}

}  // namespace
