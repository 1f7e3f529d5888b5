// A real image window painting a known bitmap, grabbed and compared pixel by pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <utility>

#include "core/window_messages.h"
#include "display/CImageWinEx.h"
#include "display/engine/AnnotationSettings.h"
#include "display/engine/CCurve.h"
#include "display/engine/CROILine.h"
#include "display/engine/color_ref.h"
#include "display/engine/image_window_marks.h"
#include "display/engine/matrix_mapping.h"
#include "formats/bmp_file.h"
#include "tests/display/message_receiver.h"
#include "tests/support/temp_dir.h"

namespace {

// A 400 x 300 window fitting a 100 x 50 grey bitmap of value 100 into (0, 50)-(400, 250).
class ImageWinPaint : public testing::Test {
protected:
    // The bitmap is twice as wide as high, so it is scaled by 4 to 400 x 200 and centred, with
    // (300 - 200) / 2 = 50 free rows above and below.
    ImageWinPaint() {
        win.setGeometry(0, 0, 400, 300);
        win.bKeepAspect = 1;
        win.iCrossMode = 0;
        win.dib.Create({100, 50}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
        std::fill_n(win.dib.GetBits(), win.dib.GetImageSize(), uint8_t{100});
        parent.show();
        QApplication::processEvents();
        // What value 100 looks like on screen, taken before a test sets marks, so the tests need
        // not assume what the colour table makes of it.
        grey = Grab().pixel(200, 150);
    }
    QImage Grab() { return win.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb Background() const { return win.palette().color(QPalette::Base).rgb(); }
    // The rendered 24-bit rows, bottom first, against a grab of the window.
    void ExpectRenderedBitsAre(const QImage& grab) const {
        // A failed ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(win.pRenderBits);
        ASSERT_EQ(win.bmiRender.biWidth, 400);
        ASSERT_EQ(win.bmiRender.biHeight, 300);
        // 1200 bytes are already a multiple of four, so the rows have no padding.
        const int stride = 400 * 3;
        for (int y = 0; y < 300; y += 7)
            for (int x = 0; x < 400; x += 3) {
                // Rows run from the bottom up, so window row 0 is buffer row 299, and the bytes of
                // a pixel are blue, green, red.
                const uint8_t* p = win.pRenderBits.get() + (299 - y) * stride + x * 3;
                ASSERT_EQ(qRgb(p[2], p[1], p[0]), grab.pixel(x, y)) << x << "," << y;
            }
    }
    // Bitmap rows count from the bottom, so a larger y gives a point higher up in the window.
    POINT ClientOf(int x, int y) const {
        const POINT m{x, y};
        POINT c{};
        MatrixToClient(&m, &c, &I, &size);
        return c;
    }

    // Declared before win: members are destroyed in reverse order, so win leaves its Qt parent
    // before the parent would delete it as a child.
    tq::test::MessageReceiver parent;
    CImageWinEx win{&parent};
    const RECT I{0, 50, 400, 250};
    const SIZE size{100, 50};
    QRgb grey = 0;
};

QRgb Rgb(COLORREF c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }

TEST_F(ImageWinPaint, PictureInTheFittedRectangleAndBackgroundElsewhere) {
    QImage expected(400, 300, QImage::Format_RGB32);
    expected.fill(Background());
    {
        QPainter p(&expected);
        // Drawn by the bitmap itself, so the comparison tests where the window puts the picture,
        // not how the bitmap is scaled.
        win.dib.Draw(p, POINT{0, 50}, SIZE{400, 200}, POINT{0, 0}, SIZE{0, 0});
    }
    EXPECT_EQ(Grab(), expected);
    EXPECT_NE(grey, Background());
}

TEST_F(ImageWinPaint, CrossHairModesInEachViewsColours) {
    win.ptCross[0] = 5;  // 20 pixels right of the image's left edge
    win.ptCross[1] = 20;
    const POINT c = ClientOf(5, 20);
    ASSERT_EQ(c.x, 20);
    struct Expect {
        int mode, x, y;
        bool horizontal;  // which line's colour, or the picture
        bool picture;
    };
    // The cross is at x 20. Mode 2 reaches 3 pixels to each side; mode 3 has the horizontal line
    // without the vertical one; mode 15 leaves 10 to 79 free, resuming 60 pixels right of the
    // cross; mode 20 keeps ten pixels at the picture's borders. Where picture is true, horizontal
    // has no effect.
    const Expect cases[] = {
        {1, 0, c.y, true, false},       {1, 399, c.y, true, false},
        {1, c.x, 50, false, false},     {1, c.x, 249, false, false},
        {2, c.x - 3, c.y, true, false}, {2, c.x + 3, c.y, true, false},
        {2, c.x + 4, c.y, true, true},  {2, c.x, c.y - 4, true, true},
        {3, 399, c.y, true, false},     {3, c.x, 60, false, true},
        {15, 9, c.y, true, false},      {15, 10, c.y, true, true},
        {15, 79, c.y, true, true},      {15, 80, c.y, true, false},
        {15, 399, c.y, true, false},    {20, 9, c.y, true, false},
        {20, 10, c.y, true, true},      {20, 389, c.y, true, true},
        {20, 390, c.y, true, false},    {20, c.x, 59, false, false},
        {20, c.x, 60, false, true},
    };
    for (int view = 0; view < 3; ++view) {
        win.iViewType = view;
        const CrossHairColors colours = CrossHairColorsOf(view);
        for (const Expect& e : cases) {
            win.iCrossMode = e.mode;
            const QRgb want =
                e.picture ? grey : Rgb(e.horizontal ? colours.horizontal : colours.vertical);
            EXPECT_EQ(Grab().pixel(e.x, e.y), want)
                << "view " << view << " mode " << e.mode << " at " << e.x;
        }
        win.iViewLabel = 2;
        win.iCrossMode = 15;
        if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
            Grab().save(QString("%1/crosshair_15_view%2.png").arg(out).arg(view));
        // Off again, so that the label is not in the pictures checked for the next view.
        win.iViewLabel = 0;
    }
}

TEST_F(ImageWinPaint, HighlightFrameIsThreePixelsAndModeThreeHasNone) {
    // The cross lies in the middle of the picture, away from column 100 and row 100, where the
    // frame is sampled.
    win.ptCross[0] = 50;
    win.ptCross[1] = 25;
    win.bHighlighted = 1;
    win.iCrossMode = 1;
    const QRgb red = qRgb(255, 0, 0);
    QImage picture = Grab();
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        picture.save(QString(out) + "/crosshair_frame.png");
    // The frame is centred on the picture's border at row 50, so rows 49 to 51 are red. On the
    // left the border is also the window's edge, which leaves columns 0 and 1 of the three.
    EXPECT_EQ(picture.pixel(100, 49), red);
    EXPECT_EQ(picture.pixel(100, 51), red);
    EXPECT_EQ(picture.pixel(100, 52), grey);
    EXPECT_EQ(picture.pixel(100, 48), Background());
    EXPECT_EQ(picture.pixel(1, 100), red);
    EXPECT_EQ(picture.pixel(2, 100), grey);
    EXPECT_EQ(picture.pixel(398, 100), red);
    win.bHighlighted = 0;
    win.bShowFrame = 1;
    picture = Grab();
    EXPECT_EQ(picture.pixel(100, 50), red);
    EXPECT_EQ(picture.pixel(100, 51), grey);
    win.bHighlighted = 1;
    win.iCrossMode = 3;
    EXPECT_EQ(Grab().pixel(100, 50), grey);
}

TEST_F(ImageWinPaint, MarkedRegionKeepsOnlyGreen) {
    win.pMarkedRegion.reset(new int32_t[4]{10, 10, 20, 20});
    win.iMarkedMode = 0;
    // Both points are in row 15: mode 0 tells them apart by column, while mode 1 goes by row and
    // leaves the outside point grey.
    const POINT inside = ClientOf(15, 15), outside = ClientOf(30, 15);
    QImage picture = Grab();
    EXPECT_EQ(picture.pixel(inside.x, inside.y), qRgb(0, qGreen(grey), 0));
    EXPECT_EQ(picture.pixel(outside.x, outside.y), grey);
    win.iMarkedMode = 1;  // rows outside 10..20 tinted
    picture = Grab();
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        picture.save(QString(out) + "/marked_rows.png");
    EXPECT_EQ(picture.pixel(outside.x, outside.y), grey);
    const POINT above = ClientOf(30, 40);
    EXPECT_EQ(picture.pixel(above.x, above.y), qRgb(0, qGreen(grey), 0));
}

// The bounding box of the pixels mostly of one primary colour (text is smoothed at its edges).
QRect Find(const QImage& picture, QRgb colour, QRect within = QRect(0, 0, 10000, 10000)) {
    // A wanted channel must exceed 150 and an unwanted one stay below 90, so strongly blended edge
    // pixels do not count.
    const auto near = [](int a, int b) { return b ? a > 150 : a < 90; };
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (within.contains(x, y) && near(qRed(p), qRed(colour)) &&
                near(qGreen(p), qGreen(colour)) && near(qBlue(p), qBlue(colour)))
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST_F(ImageWinPaint, ViewLabelAndCaptions) {
    win.iViewType = 2;
    win.iViewLabel = 1;
    win.SetCaptionCount(3);
    // Caption colours are written 0xRRGGBB: 0xFF0000 comes out red, where a COLORREF of that value
    // would be blue.
    win.SetCaptionLine(0, 0xFF0000, "first");
    win.SetCaptionLine(1, 0x00FF00, "");
    win.SetCaptionLine(2, 0x0000FF, "third");
    win.bCaptionsOn = 1;
    const QImage picture = Grab();
    // The label and the third caption are both blue, so they are looked for in separate areas,
    // above row 70 and from row 80 down.
    const QRect label = Find(picture, qRgb(0, 0, 255), QRect(0, 0, 400, 70));
    ASSERT_FALSE(label.isEmpty());
    EXPECT_GE(label.left(), 400 - 38);
    EXPECT_GE(label.top(), 51);
    const QRect first = Find(picture, qRgb(255, 0, 0));
    const QRect third = Find(picture, qRgb(0, 0, 255), QRect(0, 80, 400, 200));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(third.isEmpty());
    EXPECT_GE(first.left(), 300);
    EXPECT_GE(first.top(), 80);
    EXPECT_LT(first.bottom(), 96);
    // The empty second line takes no room: with 16 rows to a line, the first lies in 80 to 95 and
    // the third directly below in 96 to 111.
    EXPECT_GE(third.top(), 96);
    EXPECT_LT(third.bottom(), 112);
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        picture.save(QString(out) + "/label_captions.png");
}

TEST_F(ImageWinPaint, WithoutBitmapOnlyTheBackgroundAndNoProfile) {
    CCurve curve;
    win.pCurve = &curve;
    // A line ROI, a curve and a cross hair are set as well, so a plain background shows that the
    // marks go away together with the bitmap.
    win.pLineRoi =
        std::make_unique<CROILine>(SIZE{100, 50}, POINT{10, 10}, POINT{80, 10}, 1, 1.0f, 1.0f);
    win.dib.Free();
    win.ptCross[0] = win.ptCross[1] = 5;
    win.iCrossMode = 1;
    QImage expected(400, 300, QImage::Format_RGB32);
    expected.fill(Background());
    EXPECT_EQ(Grab(), expected);
    QApplication::processEvents();
    EXPECT_TRUE(parent.log.empty());
}

TEST_F(ImageWinPaint, RenderedBitsAndSavedBitmapEqualTheGrab) {
    tq::test::TempDir dir;
    win.ptCross[0] = 40;
    win.ptCross[1] = 10;
    win.iCrossMode = 1;
    win.sSavePath = "a/b";
    // A request to the next paint, which fills pRenderBits and clears the flag again, so Grab()
    // has to come after it.
    win.bRenderToBuffer = 1;
    const QImage grab = Grab();
    EXPECT_EQ(win.sSavePath, "a/b");  // three characters: nothing written, the path stays
    ASSERT_TRUE(win.pRenderBits);
    EXPECT_EQ(win.bRenderToBuffer, 0);
    ExpectRenderedBitsAre(grab);
    const std::string path = dir.file("shot.bmp");
    // Apart from the path nothing has changed since the first grab, so that grab also serves to
    // check the file. The emptied path shows that the request was used up.
    win.sSavePath = path;
    Grab();
    EXPECT_TRUE(win.sSavePath.empty());
    const QImage saved(QString::fromStdString(path));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), grab);
}

TEST_F(ImageWinPaint, RenderToBufferTakesTheWholePictureEvenHidden) {
    win.ptCross[0] = 40;
    win.ptCross[1] = 10;
    win.iCrossMode = 1;
    const QImage grab = Grab();
    win.hide();
    ASSERT_TRUE(win.RenderToBuffer());
    EXPECT_EQ(win.bRenderToBuffer, 0);
    ExpectRenderedBitsAre(grab);

    // Without a bitmap there is nothing to take, and no earlier bits stand for it.
    win.dib.Free();
    EXPECT_FALSE(win.RenderToBuffer());
    EXPECT_FALSE(win.pRenderBits);
    EXPECT_EQ(win.bRenderToBuffer, 0);
}

// A zoomed window renders only what is exposed, and it lies where the whole picture has it.
TEST_F(ImageWinPaint, ExposedPartEqualsThatPartOfTheWholePicture) {
    win.resize(2000, 1000);
    win.ptCross[0] = 52;
    win.ptCross[1] = 30;
    win.iCrossMode = 1;
    win.bShowFrame = 1;
    win.pMarkedRegion.reset(new int32_t[4]{40, 20, 60, 40});
    win.iMarkedMode = 0;
    const QImage whole = Grab();
    // At 20 window pixels per bitmap pixel the cross is at x 52 * 20 = 1040 and the marked columns
    // run from 800 to 1200, so this part contains both a line and the tint.
    const QRect exposed(980, 330, 120, 90);
    QImage part(exposed.size(), QImage::Format_RGB32);
    win.render(&part, QPoint(), QRegion(exposed));
    EXPECT_EQ(part, whole.copy(exposed));
}

// The window keeps its scaled picture between paints: whatever changes the bitmap (its pixels,
// its colour table) or where it lies must still show at once.
TEST_F(ImageWinPaint, KeptPictureFollowsThePixelsTheSchemeAndTheZoom) {
    // Draws straight from the bitmap, past the picture kept in the window, so a stale one would
    // show as a difference.
    const auto expected = [&](int width, int height, RECT image) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Background());
        QPainter p(&picture);
        std::as_const(win.dib).Draw(p, POINT{image.left, image.top},
                                    SIZE{image.right - image.left, image.bottom - image.top},
                                    POINT{0, 0}, SIZE{0, 0});
        return picture;
    };
    EXPECT_EQ(Grab(), expected(400, 300, I));
    // Written straight through the pointer: no call tells the window that its bitmap changed.
    win.dib.GetBits()[0] = 250;  // the bottom left pixel
    const QImage changed = Grab();
    EXPECT_EQ(changed, expected(400, 300, I));
    // At scale 4 the first bitmap pixel covers columns 0 to 3 and rows 246 to 249, so (1, 248)
    // lies in it.
    EXPECT_NE(changed.pixel(1, 248), grey);
    win.dib.SetColorTable(0, 255, 12, 50, nullptr);
    const QImage coloured = Grab();
    EXPECT_EQ(coloured, expected(400, 300, I));
    EXPECT_NE(coloured.pixel(200, 150), grey);
    win.resize(200, 300);  // the picture fits into (0, 100)-(200, 200) now
    EXPECT_EQ(Grab(), expected(200, 300, RECT{0, 100, 200, 200}));
}

// Asked to repaint, the window paints only when its pixels would change.
TEST_F(ImageWinPaint, RepaintIfChangedPaintsOnlyANewPictureOrMovedMarks) {
    struct PaintCounter : QObject {
        int paints = 0;
        // Counts and returns false, so the paint still reaches the window.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    win.installEventFilter(&counter);
    win.iCrossMode = 1;
    win.ptCross[0] = 40;
    win.ptCross[1] = 10;
    EXPECT_TRUE(win.RepaintIfChanged());
    const int painted = counter.paints;
    EXPECT_GE(painted, 1);
    EXPECT_FALSE(win.RepaintIfChanged());
    EXPECT_EQ(counter.paints, painted);
    win.ptCross[0] = 41;
    EXPECT_TRUE(win.RepaintIfChanged());
    EXPECT_GT(counter.paints, painted);
    EXPECT_FALSE(win.RepaintIfChanged());
    std::fill_n(win.dib.GetBits(), win.dib.GetImageSize(), uint8_t{30});
    EXPECT_TRUE(win.RepaintIfChanged());
    // Another paint leaves no record of what it showed: the next request paints.
    win.repaint();
    // Read after repaint(), so that its own paint is not taken for the requested one.
    const int before = counter.paints;
    EXPECT_TRUE(win.RepaintIfChanged());
    EXPECT_GT(counter.paints, before);
    win.removeEventFilter(&counter);
}

TEST_F(ImageWinPaint, OneCurveNoticeAfterAPaintWithALineRoi) {
    CCurve curve;
    win.pCurve = &curve;
    parent.Log(msgUpdateCurveWindow);
    win.iViewType = 1;
    win.pLineRoi =
        std::make_unique<CROILine>(SIZE{100, 50}, POINT{10, 10}, POINT{80, 10}, 1, 1.0f, 1.0f);
    win.repaint();
    EXPECT_TRUE(parent.log.empty());  // posted, not sent inside the paint
    QApplication::processEvents();
    ASSERT_EQ(parent.log.size(), 1u);
    // The last digit of wParam is the view: 20 plus iViewType 1.
    EXPECT_EQ(parent.log[0], std::make_tuple(msgUpdateCurveWindow, WPARAM{21}, LPARAM{0}));
    // The line spans 70 columns, so more than 60 points mean that the profile covers nearly all of
    // it.
    EXPECT_GT(curve.n, 60);

    AnnotationSettings pane{};  // the annotation pane shows no line ROI
    pane.nPaneMode = 1;
    win.SetAnnotation(&pane);
    win.iViewType = 4;
    parent.log.clear();
    win.repaint();
    // A posted notice would still be waiting without this, and the empty log would prove nothing.
    QApplication::processEvents();
    EXPECT_TRUE(parent.log.empty());
}

}  // namespace
