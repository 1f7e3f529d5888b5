// A point picked in a zoomed window reads out the image pixel painted under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <map>

#include "display/CImageWinEx.h"
#include "tests/display/message_receiver.h"

namespace {

// A 64 x 48 bitmap shown at 1600 % (1024 x 768), every pixel of a row of its own value.
class ZoomedPick : public testing::Test {
protected:
    ZoomedPick() {
        win.setGeometry(0, 0, 1024, 768);
        win.bKeepAspect = 0;
        win.iCrossMode = 0;
        win.dib.Create({64, 48}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
        uint8_t* bits = win.dib.GetBits();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                bits[y * win.dib.GetBytesPerLine() + x] = static_cast<uint8_t>(x * 4 + (y & 3));
        parent.show();
        QApplication::processEvents();
    }
    // The image point the read-out takes for a client point; (-1, -1) when it reads nothing.
    POINT ReadOut(int x, int y) const {
        RECT rect;
        SIZE size;
        win.GetImageRect(&rect);
        win.GetImageSize(&size);
        std::string text;
        POINT image{-1, -1};
        if (!win.FormatPixelValue(text, POINT{x, y}, &size, &rect, &image)) return POINT{-1, -1};
        return image;
    }

    tq::test::MessageReceiver parent;
    CImageWinEx win{&parent};
};

TEST_F(ZoomedPick, EveryColumnReadsThePixelPaintedUnderIt) {
    // The bitmap's own colours at 1:1 name the column each painted colour comes from.
    QImage plain(64, 48, QImage::Format_RGB32);
    {
        QPainter p(&plain);
        win.dib.Draw(p, POINT{0, 0}, SIZE{64, 48}, POINT{0, 0}, SIZE{0, 0});
    }
    const int row = 300, imageRow = 48 - 1 - row / 16;
    std::map<QRgb, int> columnOf;
    for (int x = 0; x < 64; ++x) columnOf[plain.pixel(x, 47 - imageRow)] = x;
    ASSERT_EQ(columnOf.size(), 64u);

    const QImage grab = win.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < 1024; ++x) {
        SCOPED_TRACE(x);
        const auto painted = columnOf.find(grab.pixel(x, row));
        ASSERT_NE(painted, columnOf.end());
        const POINT read = ReadOut(x, row);
        EXPECT_EQ(read.x, painted->second);
        EXPECT_EQ(read.y, imageRow);
    }
}

TEST_F(ZoomedPick, TheLastColumnAndRowAreReachable) {
    const POINT topRight = ReadOut(1023, 0), bottomLeft = ReadOut(0, 767);
    EXPECT_EQ(topRight.x, 63);
    EXPECT_EQ(topRight.y, 47);
    EXPECT_EQ(bottomLeft.x, 0);
    EXPECT_EQ(bottomLeft.y, 0);
    EXPECT_EQ(ReadOut(1024, 0).x, -1);
    EXPECT_EQ(ReadOut(0, 768).x, -1);
}

}  // namespace
