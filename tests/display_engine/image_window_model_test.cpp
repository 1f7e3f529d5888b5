/*
 * Tests the window model and its channel set: default state, captions, what a clear and a reset
 * keep, the images behind the bitmap, channel loading, and the mapping between client and image
 * coordinates. Each test starts from a fresh object, and several get their bitmap and client size
 * from ShowPicture. State then carries over from check to check inside a test, so the order of
 * statements matters: a flag or pixel size set early still holds further down.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/engine/ImageWindowModel.h"

namespace {

// A window showing a w x h 8-bit picture in a client area.
void ShowPicture(ImageWindowModel& win, int w, int h, SIZE client) {
    win.dib.Create({w, h}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    // The client size is independent of w and h; unless the aspect is kept, the picture is
    // stretched over the whole client area.
    win.SetClientSize(client);
}

TEST(ImageWindowModel, NewWindowHoldsItsDefaults) {
    ImageWindowModel win;
    EXPECT_FLOAT_EQ(win.fMinRotation, 0.001f);
    EXPECT_EQ(win.bBilinear, 1);
    EXPECT_EQ(win.iCrossMode, 1);
    EXPECT_EQ(win.iFilterPasses, 1);
    EXPECT_EQ(win.iMarkedMode, 1);
    EXPECT_EQ(win.ptCross[0], -1);
    EXPECT_FLOAT_EQ(win.fRotAngle, -1);
    EXPECT_FLOAT_EQ(win.xfOverlay[kScaleX], 1);
    EXPECT_EQ(win.setTarget.iDataType, 1);
    EXPECT_EQ(win.setTarget.Kind(), 0);
    EXPECT_EQ(win.dib.GetBits(), nullptr);
}

TEST(ImageWindowModel, CaptionCountAndLines) {
    ImageWindowModel win;
    // A count of 3 switches captions on and makes indexes 0 to 2 valid; index 3 and negative ones
    // are refused below.
    EXPECT_EQ(win.SetCaptionCount(3), 1);
    EXPECT_EQ(win.bCaptionsOn, 1);
    EXPECT_EQ(win.SetCaptionLine(2, 0x00FF0000, "z = 12"), 1);
    EXPECT_EQ(win.strCaption[2], "z = 12");
    EXPECT_EQ(win.pCaptionValue[2], 0x00FF0000);
    EXPECT_EQ(win.SetCaptionLine(3, 0, "beyond"), 0);
    EXPECT_EQ(win.SetCaptionLine(-1, 0, "before"), 0);

    EXPECT_EQ(win.SetCaptionCount(16), 1);
    EXPECT_EQ(win.bCaptionsOn, 0);
    EXPECT_EQ(win.nCaptionLines, 0);
    EXPECT_EQ(win.pCaptionValue, nullptr);
    EXPECT_TRUE(win.strCaption[2].empty());
    EXPECT_EQ(win.SetCaptionLine(0, 0, "x"), 0);
}

TEST(ImageWindowModel, ClearImagesKeepsRoiAndCaptionsResetDropsThem) {
    ImageWindowModel win;
    // Sets state that ClearImages must keep (region, captions, view type) beside state it must
    // drop (line region, source image, bitmap). It runs again before Reset because the first half
    // has already emptied the images.
    auto fill = [](ImageWindowModel& w) {
        ShowPicture(w, 8, 8, {100, 100});
        RECT r{1, 1, 5, 5};
        w.roi.SetState(1, 1, &r, nullptr);
        w.SetCaptionCount(2);
        w.SetCaptionLine(0, 1, "a");
        w.iViewType = 2;
        w.pLineRoi = std::make_unique<CGeneralROI>();
        w.pImg16 = std::make_unique<ImageWindowModel::Image16>(8, 8, 4);
    };
    fill(win);
    win.ClearImages();
    EXPECT_EQ(win.roi.iSign, 1);
    EXPECT_EQ(int32_t{win.roi.rcBound.right}, 5);
    EXPECT_EQ(win.strCaption[0], "a");
    EXPECT_EQ(win.iViewType, 2);
    EXPECT_EQ(win.pLineRoi, nullptr);
    EXPECT_EQ(win.pImg16, nullptr);
    EXPECT_EQ(win.dib.GetBits(), nullptr);

    fill(win);
    // With both arguments true the line region survives; the call below with both false empties
    // the region, captions and view type as well.
    win.Reset(true, true);
    EXPECT_NE(win.pLineRoi, nullptr);

    win.Reset(false, false);
    EXPECT_EQ(win.roi.iSign, 0);
    EXPECT_EQ(int32_t{win.roi.rcBound.right}, 0);
    EXPECT_EQ(win.bCaptionsOn, 0);
    EXPECT_TRUE(win.strCaption[0].empty());
    EXPECT_EQ(win.iViewType, 0);
}

TEST(ImageWindowModel, CreateDisplayImageAndSavedImage) {
    ImageWindowModel win;
    EXPECT_EQ(win.CreateDisplayImage(2), 0);  // no bitmap yet
    ShowPicture(win, 6, 3, {60, 30});
    EXPECT_EQ(win.CreateDisplayImage(2), 1);
    ASSERT_NE(win.pImg16, nullptr);
    EXPECT_EQ(win.pImg16->width, 6);
    // The request returns 0 because bExtended is off, yet it still drops the 16-bit image made
    // just before.
    EXPECT_EQ(win.CreateDisplayImage(1), 0);
    EXPECT_EQ(win.pImg16, nullptr);
    EXPECT_EQ(win.pImg8, nullptr);  // only with extended functions
    win.bExtended = 1;
    win.bRgb = 1;
    win.CreateDisplayImage(1);
    ASSERT_NE(win.pImg8, nullptr);
    // An 8-bit colour image counts samples, not pixels, in its width: 6 pixels times 3 samples is
    // 18.
    EXPECT_EQ(win.pImg8->width, 18);

    // The bitmap is still 8-bit, so the saved image has to be 6 samples wide again, not 18.
    win.bRgb = 0;
    win.pSavedImg8 = std::make_unique<ImageWindowModel::Image8>(6, 3, 4);
    win.pSavedImg8->rows[1][4] = 77;
    EXPECT_EQ(win.RestoreSavedImage(), 1);
    // Bitmap rows of 6 bytes are padded to 8, so row 1, column 4 lies at offset 12.
    EXPECT_EQ(win.dib.GetBits()[1 * 8 + 4], 77);
    EXPECT_EQ(win.bShowingSaved, 1);
    // One column less than the bitmap is enough for the restore to be refused.
    win.pSavedImg8 = std::make_unique<ImageWindowModel::Image8>(5, 3, 4);
    EXPECT_EQ(win.RestoreSavedImage(), 0);
}

TEST(ImageWindowModel, ImageSizeFromChannelsWhenTheBitmapIsEmpty) {
    ImageWindowModel win;
    SIZE size{};
    EXPECT_EQ(win.GetImageSize(&size), 0);
    // No bitmap is ever created here, so the reported size can only come from the loaded channel.
    std::vector<uint16_t> pixels(100 * 50, 7);
    const void* buffers[] = {pixels.data()};
    ASSERT_TRUE(win.LoadChannels(1, 100, 50, 2, buffers, nullptr, 0, 1));
    EXPECT_EQ(win.GetImageSize(&size), 1);
    EXPECT_EQ(size.cx, 100);
    EXPECT_EQ(size.cy, 50);
}

TEST(ChannelSet, TransposedLoadMovesEveryPixel) {
    constexpr int w = 100, h = 50;
    std::vector<uint16_t> a(w * h), b(w * h);
    for (int i = 0; i < w * h; ++i) {
        a[i] = static_cast<uint16_t>(i);
        // The first channel holds 0 to 4999 and the second 55001 to 60000, so each pixel has its
        // own value and a swapped channel or misplaced pixel shows up.
        b[i] = static_cast<uint16_t>(60000 - i);
    }
    const void* buffers[] = {a.data(), b.data()};
    ChannelSet set;
    ASSERT_TRUE(set.Load(2, w, h, 2, buffers, nullptr, true));
    EXPECT_EQ(set.nWidth, 50);
    EXPECT_EQ(set.nHeight, 100);
    EXPECT_EQ(set.Kind(), 2);
    for (int j = 0; j < w; ++j)
        for (int k = 0; k < h; ++k) {
            // Row j, column k of the result is row k, column j of the source: rows[3][2] must
            // equal a[2 * 100 + 3], which is 203.
            ASSERT_EQ(set.img16[0].rows[j][k], a[k * w + j]);
            ASSERT_EQ(set.img16[1].rows[j][k], b[k * w + j]);
        }
    EXPECT_EQ(set.iWeight[1], 100);
    EXPECT_EQ(set.win[0].iDataHigh, 65535);
}

TEST(ChannelSet, LoadRefusalsAndClear) {
    // The 36 bytes cover the largest load below, 4 x 3 pixels of 3 bytes; all nine pointers can
    // share them.
    std::vector<uint8_t> pixels(4 * 3 * 3, 9);
    std::vector<const void*> nine(9, pixels.data());
    ChannelSet set;
    EXPECT_FALSE(set.Load(9, 4, 3, 1, nine.data(), nullptr, false));  // the set has eight slots
    EXPECT_FALSE(set.Load(0, 4, 3, 1, nine.data(), nullptr, false));
    EXPECT_FALSE(set.Load(1, 4, 3, 4, nine.data(), nullptr, false));
    EXPECT_FALSE(set.Load(1, 4, 0, 1, nine.data(), nullptr, false));
    // A single null buffer refuses the whole load, even when the other channel is valid.
    const void* withNull[] = {pixels.data(), nullptr};
    EXPECT_FALSE(set.Load(2, 4, 3, 1, withNull, nullptr, false));
    ASSERT_TRUE(set.Load(8, 4, 3, 3, nine.data(), nullptr, false));
    EXPECT_EQ(set.Kind(), 3);
    // Type 3 keeps three bytes a pixel in the 8-bit images, so 4 pixels give a width of 12. Index
    // 7 is the last slot.
    EXPECT_EQ(set.img8[7].width, 12);
    set.Clear(false);
    EXPECT_EQ(set.iDataType, 1);
    EXPECT_EQ(set.Kind(), 0);
    EXPECT_EQ(set.img8[0].rows, nullptr);

    ImageWindowModel win;
    // The window passes the set's refusal on and does not mark its channels as loaded.
    EXPECT_FALSE(win.LoadChannels(9, 4, 3, 1, nine.data(), nullptr, 0, 1));
    EXPECT_EQ(win.bChannelsLoaded, 0);
}

TEST(ImageWindowGeometry, FitRect) {
    ImageWindowModel win;
    RECT out{};
    win.fPixelSize[0] = 20;
    win.fPixelSize[1] = 10;
    // The picture is 100 * 20 by 50 * 10, a ratio of 4 to 1. At the full width of 400 it is 100
    // high, and centring leaves 150 above and below.
    win.FitRect({0, 0, 400, 400}, &out, {100, 50});
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 150);
    EXPECT_EQ(out.right, 400);
    EXPECT_EQ(out.bottom, 250);

    win.fPixelSize[0] = 0;  // counts as square pixels
    // Square pixels give 2 to 1, so the height is 200 and the margins are 100.
    win.FitRect({0, 0, 400, 400}, &out, {100, 50});
    EXPECT_EQ(out.top, 100);
    EXPECT_EQ(out.bottom, 300);

    ShowPicture(win, 100, 50, {400, 400});
    // Without bKeepAspect the pixel sizes are ignored and the picture fills the client area.
    ASSERT_EQ(win.GetImageRect(&out), 1);
    EXPECT_EQ(out.right, 400);
    EXPECT_EQ(out.bottom, 400);
    win.bKeepAspect = 1;
    // Only the x size needs restoring; the y size is still 10 from above, so the 4 to 1 result
    // returns.
    win.fPixelSize[0] = 20;
    ASSERT_EQ(win.GetImageRect(&out), 1);
    EXPECT_EQ(out.top, 150);
}

TEST(ImageWindowGeometry, PointAngleAndDelta) {
    ImageWindowModel win;
    // An odd side of 101 gives an exact centre pixel at (50, 50), and equal rectangle and image
    // sizes avoid any scaling.
    const RECT rect{0, 0, 101, 101};
    const SIZE size{101, 101};
    // Rows count upward, so a point above the centre lies at 90 degrees.
    EXPECT_NEAR(win.GetPointAngle({50, 10}, size, rect), 90.0f, 1e-3f);
    EXPECT_NEAR(win.GetPointAngle({50, 90}, size, rect), 270.0f, 1e-3f);
    EXPECT_NEAR(win.GetPointAngle({90, 50}, size, rect), 0.0f, 1e-3f);
    // A point outside the rectangle also yields 0, the same value as a point straight to the
    // right.
    EXPECT_EQ(win.GetPointAngle({500, 50}, size, rect), 0.0f);

    ShowPicture(win, 100, 100, {400, 400});
    float dx = 9, dy = 9;
    const POINT inside[] = {{10, 390}, {50, 350}};
    ASSERT_EQ(win.GetImageDelta(&dx, &dy, inside), 1);
    // The 40 client pixels become 10 image pixels. Moving up the client area, from 390 to 350,
    // gives a positive dy.
    EXPECT_NEAR(dx, 100.0f / 400 * 40, 1e-4f);
    EXPECT_NEAR(dy, 100.0f / 400 * 40, 1e-4f);
    const POINT outside[] = {{10, 390}, {10, 400}};  // the row below the picture
    EXPECT_EQ(win.GetImageDelta(&dx, &dy, outside), 0);
    // The successful call left 10 in both outputs, so these zeros are written by the refusal
    // itself.
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST(ImageWindowGeometry, HandleRects) {
    ImageWindowModel win;
    // The four coordinates 7, 9, 1 and 2 all differ, so each edge shows which point it was taken
    // from.
    win.ptRoiStart = {7, 9};
    const POINT corner{1, 2};
    struct Case {
        int handle;
        RECT expected;
    };
    // Handle 1 collapses to the start point, 2 to 5 pair the start with the corner in the four
    // possible orders, 6 and 7 have no height, and 8 and 9 no width. The edges are not sorted:
    // handle 2 has left 7 and right 1.
    const Case cases[] = {{1, {7, 9, 7, 9}}, {2, {7, 9, 1, 2}}, {3, {1, 9, 7, 2}},
                          {4, {7, 2, 1, 9}}, {5, {1, 2, 7, 9}}, {6, {7, 2, 1, 2}},
                          {7, {1, 2, 7, 2}}, {8, {1, 9, 1, 2}}, {9, {1, 2, 1, 9}}};
    for (const Case& c : cases) {
        RECT out{};
        ASSERT_EQ(win.GetHandleRect(&out, corner, c.handle), 1);
        EXPECT_EQ(out.left, c.expected.left) << c.handle;
        EXPECT_EQ(out.top, c.expected.top) << c.handle;
        EXPECT_EQ(out.right, c.expected.right) << c.handle;
        EXPECT_EQ(out.bottom, c.expected.bottom) << c.handle;
    }
    RECT out{};
    EXPECT_EQ(win.GetHandleRect(&out, corner, 0), 0);
}

}  // namespace
