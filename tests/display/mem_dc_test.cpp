/*
 * Draws through an off-screen context and checks what reaches the target, the extracted bits and
 * the saved bitmap file. Each context is built over a painter already open on the target, and
 * drawing goes to the painter from GetDC. The target changes only when the context ends, so the
 * tests end it with an inner scope or inside a widget's paint event before looking. Bits and files
 * are taken while the context is still alive. The last test covers the choice of text colour and
 * needs no context.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>

#include "display/engine/CDib.h"
#include "display/CMyMemDC.h"
#include "display/engine/color_ref.h"
#include "formats/bmp_file.h"
#include "platform/dialog_codes.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(MemDc, DrawingLandsOnTheTargetOnlyWhenTheContextEnds) {
    QImage target(10, 8, QImage::Format_RGB32);
    target.fill(qRgb(0, 0, 200));
    {
        // The painter is declared before the context, so it is destroyed after it and is still
        // open when the context copies its picture back.
        QPainter p(&target);
        p.translate(2, 1);
        CMyMemDC dc(&p);
        ASSERT_TRUE(dc.IsMemory());
        dc.GetDC()->fillRect(0, 0, 3, 2, QColor(255, 0, 0));  // the target's transform applies
        // With the shift of (2, 1), this is where the fill's first pixel will land; it must still
        // show the old blue here.
        EXPECT_EQ(target.pixel(2, 1), qRgb(0, 0, 200));
    }
    EXPECT_EQ(target.pixel(2, 1), qRgb(255, 0, 0));
    // The 3 x 2 fill covers columns 2 to 4 and rows 1 to 2, so this is its last pixel and (5, 2)
    // the first one beyond it.
    EXPECT_EQ(target.pixel(4, 2), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(5, 2), qRgb(0, 0, 200));  // drawing started from the target's pixels
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 200));
}

TEST(MemDc, DibBitsAreBottomUpBlueGreenRedWithPaddedRows) {
    QImage target(3, 2, QImage::Format_RGB32);
    target.fill(qRgb(0, 0, 255));
    QPainter p(&target);
    CMyMemDC dc(&p);
    dc.GetDC()->fillRect(0, 0, 3, 1, QColor(10, 20, 30));  // top row
    BITMAPINFOHEADER h{};
    const auto bits = dc.GetDibBits(&h);
    ASSERT_TRUE(bits);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biSizeImage, 24u);  // rows of 9 bytes padded to 12
    EXPECT_EQ(h.biXPelsPerMeter, 1);
    EXPECT_EQ(h.biClrUsed, 0u);
    const uint8_t bottom[3] = {255, 0, 0}, top[3] = {30, 20, 10};
    EXPECT_EQ(std::memcmp(bits.get(), bottom, 3), 0);
    // 12 skips the padded bottom row and 6 skips two pixels of 3 bytes, so this reads the third
    // pixel of the top row.
    EXPECT_EQ(std::memcmp(bits.get() + 12 + 6, top, 3), 0);
}

TEST(MemDc, SavedBitmapHasTheTopScreenRowLastAndReplacesALongerFile) {
    tq::test::TempDir dir;
    const std::string path = dir.file("screen.bmp");
    // The old content is longer than the 102 bytes to be written, so a save that did not truncate
    // the file would fail the size check.
    std::ofstream(path) << std::string(5000, 'x');
    QImage target(5, 3, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    {
        QPainter p(&target);
        CMyMemDC dc(&p);
        dc.GetDC()->fillRect(0, 0, 5, 1, QColor(200, 100, 50));
        EXPECT_EQ(dc.SaveBitmapBmp(path.c_str()), 1);
    }
    const uint32_t row = 16;  // 5 x 3 bytes padded
    EXPECT_EQ(std::filesystem::file_size(path), 54u + row * 3);
    BITMAPINFOHEADER h{};
    ASSERT_EQ(ReadBmpHeader(path.c_str(), &h, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biBitCount, 24);
    std::vector<uint8_t> pixels(row * 3);
    ASSERT_EQ(ReadBmp(path.c_str(), pixels.data(), nullptr, nullptr, nullptr, 1, nullptr, 0, 0), 1);
    EXPECT_EQ(pixels[0], 3);              // first file row: the bottom screen row
    EXPECT_EQ(pixels[2 * row + 2], 200);  // last file row: the top screen row, red last
    EXPECT_EQ(pixels[2 * row + 0], 50);
}

TEST(MemDc, WithoutTargetNothingIsSetUp) {
    CMyMemDC dc(nullptr);
    EXPECT_EQ(dc.GetDC(), nullptr);
    EXPECT_FALSE(dc.IsMemory());
    BITMAPINFOHEADER h{};
    EXPECT_FALSE(dc.GetDibBits(&h));
    EXPECT_EQ(dc.SaveBitmapBmp("/nonexistent/x.bmp"), 0);
}

TEST(MemDc, SaveIntoAMissingFolderFailsWithoutLeavingAFile) {
    tq::test::TempDir dir;
    QImage target(2, 2, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter p(&target);
    CMyMemDC dc(&p);
    const std::string path = dir.file("missing/screen.bmp");
    ScriptedUser user;
    // The failing save reports through a message box, so the answer has to be queued before the
    // call.
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(dc.SaveBitmapBmp(path.c_str()), 0);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text.toStdString(), "write BMP error");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A control that paints as the program's controls do: its background, then the rest through an
// off-screen context.
class Control : public QWidget {
public:
    explicit Control(std::function<void(QPainter&)> draw) : draw_(std::move(draw)) { resize(8, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 200));
        // Created after the background fill so that it starts from those pixels; at the end of the
        // function it is destroyed before p and copies its picture to the widget.
        CMyMemDC dc(&p);
        draw_(*dc.GetDC());
    }

private:
    std::function<void(QPainter&)> draw_;
};

TEST(MemDc, ThirtyTwoBitBitmapShowsOnAWidget) {
    CDib dib;
    dib.Create({8, 6}, 32, 0, 0, 255, -1, -1, 50, 0, nullptr);
    for (uint32_t i = 0; i < dib.GetImageSize(); i += 4) {
        uint8_t* p = dib.GetBits() + i;
        // If the zero fourth byte were taken as alpha, the picture would be fully transparent and
        // the blue background would show instead.
        p[0] = 10, p[1] = 20, p[2] = 100;  // blue, green, red; the fourth byte stays 0
    }
    Control control([&](QPainter& p) { dib.Draw(p, {0, 0}, {8, 6}, {0, 0}, {0, 0}); });
    const QImage shown = control.grab().toImage();
    EXPECT_EQ(shown.pixel(3, 2), qRgb(100, 20, 10));
}

TEST(MemDc, DrawingOnAWidgetStartsFromWhatItShows) {
    // Inverting what is there, as the ROIs draw, inverts the widget's background.
    QWidget window;
    window.resize(20, 20);
    Control control([](QPainter& p) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(1, 1, 3, 2, Qt::white);
    });
    control.setParent(&window);
    // Away from the window's origin, a context that read its starting pixels without the control's
    // offset would pick up the wrong place.
    control.move(5, 7);
    control.show();
    const QImage shown = window.grab().toImage();
    // White inverts every channel of (0, 0, 200), and 255 - 200 = 55. The next check is inside the
    // control but right of the fill, which ends at column 3.
    EXPECT_EQ(shown.pixel(5 + 2, 7 + 1), qRgb(255, 255, 55));
    EXPECT_EQ(shown.pixel(5 + 5, 7 + 1), qRgb(0, 0, 200));
}

TEST(MemDc, BitmapHasTheScreensPixelDensity) {
    // On a screen of two pixels per unit a one-pixel pen stays one screen pixel wide.
    Control control([](QPainter& p) {
        QPen pen(QColor(255, 0, 0), 1);
        // A cosmetic pen's width is in device pixels and is not scaled by the painter's transform.
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawLine(3, 0, 3, 5);
    });
    QImage screen(16, 12, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::black);
    control.render(&screen);
    int red = 0;
    // A bitmap with one pixel per unit would be enlarged twofold on the way to the screen, and the
    // line would count 2 here.
    for (int x = 0; x < 16; ++x) red += screen.pixel(x, 5) == qRgb(255, 0, 0);
    EXPECT_EQ(red, 1);
    EXPECT_EQ(screen.pixel(0, 5), qRgb(0, 0, 200));
}

TEST(ContrastText, ColoursByModeAndBackground) {
    struct Case {
        COLORREF background;
        int mode;
        COLORREF text;
    };
    // In mode 0 the text is the complement unless all channels are near the middle: 0x8B is 139,
    // just too far, so 0x8B7F76 gives 0x748089. Mode 1 picks a light or a dark grey by the sum of
    // the channels, switching between 384 and 387.
    const Case cases[] = {
        {0x808080, 0, 0xFFFFFF},  // mid grey: its complement would be as grey
        {0x000000, 0, 0xFFFFFF}, {0x0000FF, 0, 0xFFFF00},
        {0x897F76, 0, 0xFFFFFF},                           // every channel within 10 of the middle
        {0x8B7F76, 0, 0x748089}, {0x808080, 1, 0xE6E6E6},  // sum 384
        {0x818181, 1, 0x141414},                           // sum 387
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContrastTextColor(c.background, c.mode), c.text) << std::hex << c.background;
}

}  // namespace
