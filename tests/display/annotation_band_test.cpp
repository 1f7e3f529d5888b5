// The information band over image windows and the annotation pane, located in grabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstring>

#include "display/CColorScale.h"
#include "display/CImageWinEx.h"
#include "display/engine/AnnotationSettings.h"
#include "formats/scan_log.h"

namespace {

const QRgb kBack = qRgb(0, 0, 128);
const QRgb kText = qRgb(255, 255, 0);

// Windows of 400 x 300 showing a 100 x 50 grey bitmap over (0, 50)-(400, 250), with a band of
// the default 13-pixel font: line height 20.
class AnnotationBand : public testing::Test {
protected:
    AnnotationBand() {
        font.lfHeight = -13;
        s.pFont = &font;
        s.rgbText[0] = s.rgbText[1] = 255;
        s.rgbBack[2] = 128;
        s.b2DAnnotation = 1;
        s.i2DLevel = 2;
        s.bColorBar = 1;
        s.bScaleBar = 1;
        s.fZoom = 2;
        s.fPixelSize = 10;
        s.pColorScale = &scale;
        s.pAcqInfo = &acq;
        s.bScanner = 1;
        std::strcpy(acq.scannerLabel, "Scanner 1234");
        std::strcpy(s.szBarLow, "0");
        std::strcpy(s.szBarHigh, "255");
        for (CImageWinEx& w : wins) {
            w.resize(400, 300);
            w.bKeepAspect = 1;
            w.iCrossMode = 0;
            w.dib.Create({100, 50}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
            std::fill_n(w.dib.GetBits(), w.dib.GetImageSize(), uint8_t{100});
            w.SetAnnotation(&s);
        }
    }
    QImage Grab(int view = 0) {
        CImageWinEx& win = wins[view == 4 ? 0 : view];  // the pane is the first window
        win.iViewType = view;
        return win.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Pixels of the text colour in a rectangle.
    static int TextPixels(const QImage& picture, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qRed(picture.pixel(x, y)) > 200 && qBlue(picture.pixel(x, y)) < 100;
        return n;
    }

    LOGFONT font{};
    AcqInfo acq{};
    AnnotationSettings s{};
    CColorScale scale;
    CImageWinEx wins[3];
};

TEST_F(AnnotationBand, BottomBandWithColourBarScaleBarAndText) {
    const QImage picture = Grab();
    // Band B = (0, 220)-(400, 245); the background runs up by L + 5 for the labels.
    EXPECT_EQ(picture.pixel(200, 200), kBack);
    EXPECT_EQ(picture.pixel(200, 249), kBack);
    EXPECT_NE(picture.pixel(200, 190), kBack);
    // Colour bar 100 x 20 at (5, 221) with its outline in the text colour.
    EXPECT_EQ(picture.pixel(5, 230), kText);
    EXPECT_EQ(picture.pixel(104, 230), kText);
    EXPECT_EQ(qRed(picture.pixel(10, 230)), qGreen(picture.pixel(10, 230)));  // grey ramp
    EXPECT_LT(qRed(picture.pixel(10, 230)), qRed(picture.pixel(100, 230)));
    // Scale bar: 500 um of 100 pixels ending 5 pixels before the band's right edge.
    EXPECT_EQ(picture.pixel(350, 240), kText);
    EXPECT_EQ(picture.pixel(295, 232), kText);  // end tick
    EXPECT_EQ(picture.pixel(395, 232), kText);
    EXPECT_NE(picture.pixel(345, 236), kText);                     // no inner ticks at 100 pixels
    EXPECT_GT(TextPixels(picture, QRect(110, 225, 180, 16)), 20);  // the scanner's name
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        picture.save(QString(out) + "/band_bottom.png");
}

TEST_F(AnnotationBand, TopBandLevelZeroTransparentAndTwoDatasets) {
    s.i2DPlace = 1;
    s.i2DLevel = 0;
    QImage picture = Grab();
    EXPECT_EQ(picture.pixel(200, 51), kBack);
    EXPECT_EQ(picture.pixel(200, 104), kBack);  // B.bottom 80 + L + 5 for the labels
    EXPECT_NE(picture.pixel(200, 105), kBack);
    EXPECT_EQ(picture.pixel(5, 60), kText);                      // colour bar outline at (5, 56)
    EXPECT_EQ(TextPixels(picture, QRect(110, 58, 180, 16)), 0);  // level 0: bars only
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        picture.save(QString(out) + "/band_top.png");

    s.bTransparentText = 1;
    picture = Grab();
    EXPECT_EQ(picture.pixel(200, 51), picture.pixel(200, 150));  // no background box

    RegDisplaySelection both{};
    both.shown = 2;
    s.pRegDisplay = &both;
    s.bTransparentText = 0;
    s.i2DLevel = 2;
    picture = Grab();
    EXPECT_EQ(TextPixels(picture, QRect(110, 58, 180, 16)), 0);  // two datasets: no text
    EXPECT_EQ(picture.pixel(350, 75), kText);                    // the scale bar stays
}

TEST_F(AnnotationBand, ViewPlaceFourIsTheTopOfTheCoronalWindowAlone) {
    s.b2DAnnotation = 0;
    s.bViewAnnotation = 1;
    s.iViewPlace = 4;
    for (int view = 0; view < 3; ++view) {
        wins[view].b3DView = 1;
        const QImage picture = Grab(view);
        EXPECT_EQ(picture.pixel(200, 55) == kBack, view == 1) << view;
        EXPECT_NE(picture.pixel(200, 245), kBack) << view;
    }
}

TEST_F(AnnotationBand, PaneWideAndNarrow) {
    s.nPaneMode = 1;
    s.bObjectName = 1;
    std::strcpy(s.szDataName, "femur_rec");
    std::strcpy(s.szRemark[0], "remark one");
    CImageWinEx& pane = wins[0];
    pane.dib.Free();
    // Wide: the colour bar 200 x 16 at (5, 279), the scale bar to its right.
    QImage picture = Grab(4);
    EXPECT_EQ(picture.pixel(200, 10), kBack);
    EXPECT_EQ(picture.pixel(5, 285), qRgb(128, 128, 128));
    EXPECT_EQ(picture.pixel(204, 285), qRgb(128, 128, 128));
    EXPECT_LT(qRed(picture.pixel(20, 287)), qRed(picture.pixel(190, 287)));
    EXPECT_EQ(picture.pixel(300, 295), kText);  // scale bar baseline at R.bottom - 5, centred
    EXPECT_NE(picture.pixel(390, 295), kText);
    EXPECT_GT(TextPixels(picture, QRect(5, 5, 200, 20)), 20);   // the name
    EXPECT_GT(TextPixels(picture, QRect(5, 57, 200, 20)), 20);  // the remark after the scanner
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        picture.save(QString(out) + "/pane_wide.png");
    // Narrow: bar width 101 - 10 = 91, moved up by L + 5.
    pane.resize(100, 300);
    picture = Grab(4);
    EXPECT_EQ(picture.pixel(5, 260), qRgb(128, 128, 128));
    EXPECT_EQ(picture.pixel(95, 260), qRgb(128, 128, 128));
    EXPECT_NE(picture.pixel(5, 285), qRgb(128, 128, 128));
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        picture.save(QString(out) + "/pane_narrow.png");
    s.nPaneMode = 100;
    picture = Grab(4);
    EXPECT_EQ(picture.pixel(50, 10), pane.palette().color(QPalette::Base).rgb());
}

}  // namespace
