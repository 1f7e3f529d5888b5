// The two-dimensional colour scale as a person sees it.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "registration3d/CColorScale2D.h"

TEST(CColorScale2D, AWideControlKeepsASquareKeyCentredWithCaptions) {
    CColorScale2D scale;
    scale.resize(240, 150);
    scale.SetMode(0, 0.5f, 1.0f, true, false);
    const QImage plain = scale.grab().toImage();
    // No captions: margins 4, 4 and 8; the square is 142 high, centred across the width.
    const int side = 150 - 8, x0 = 4 + (240 - 8 - side) / 2;
    const QColor face = scale.palette().color(QPalette::Button);
    EXPECT_EQ(plain.pixelColor(x0 - 1, 70), face);
    EXPECT_NE(plain.pixelColor(x0 + 1, 70), face);
    EXPECT_NE(plain.pixelColor(x0 + side - 2, 70), face);
    EXPECT_EQ(plain.pixelColor(x0 + side + 1, 70), face);
    // Bottom left is both tables' first entry, mixed half and half (schemes 0 and 2).
    const QColor bottomLeft = plain.pixelColor(x0 + 1, side - 2);
    const QColor topRight = plain.pixelColor(x0 + side - 2, 1);
    EXPECT_NE(bottomLeft, topRight);

    scale.caption[0] = "0";
    scale.caption[1] = "255";
    scale.caption[2] = "0";
    scale.caption[3] = "255";
    scale.caption[5] = "(HU)";
    scale.SetMode(2, 0.5f, 1.0f, true, true);
    const QImage captioned = scale.grab().toImage();
    // Margins 38 and 28 now: a smaller square, moved right.
    const int side2 = 150 - 28, x2 = 38 + (240 - 38 - 4 - side2) / 2;
    const QColor origin = captioned.pixelColor(x2 + 1, side2 - 2);  // the wheel's black origin
    EXPECT_LE(origin.red() + origin.green() + origin.blue(), 6);
    EXPECT_NE(captioned.pixelColor(x2 + side2 - 2, 1), face);
    // Some caption text is drawn in the margins.
    bool ink = false;
    for (int y = 0; y < 150 && !ink; ++y)
        for (int x = 0; x < x2 - 2 && !ink; ++x) ink = captioned.pixelColor(x, y) != face;
    EXPECT_TRUE(ink);
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        captioned.save(QString(out) + "/color_scale_2d.png");
}

TEST(CColorScale2D, ModeThreeIsIgnored) {
    CColorScale2D scale;
    scale.SetMode(1, 0.3f, 2.0f, true, false);
    scale.SetMode(3, 0.8f, 0.5f, true, true);
    EXPECT_EQ(scale.iMode, 1);
    EXPECT_EQ(scale.fBalance, 0.3f);
    EXPECT_EQ(scale.fScale, 2.0f);
}
