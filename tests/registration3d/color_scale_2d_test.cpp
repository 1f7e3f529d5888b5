// The two-dimensional colour scale as a person sees it.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The captions of a 16-bit pair: at the panel's narrow key they are set smaller, or the axis
// names give way, rather than run into each other; the painted ink bears the boxes out.
TEST(CColorScale2D, CaptionsNeverRunIntoEachOther) {
    // The numbers stay whole while the key is wide enough for them; the whole design at its own
    // size when there is room for it.
    const struct {
        QSize size;
        const char* kept;
    } cases[] = {{{64, 64}, ""},                   // the smallest the panel gives it
                 {{110, 84}, "65535 0 65535 0 "},  // the panel at its usual width
                 {{130, 120}, "65535 0 65535 0 "},
                 {{240, 150}, "65535 0 65535 0 Ref Tar "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        CColorScale2D scale;
        scale.resize(c.size);
        scale.caption[0] = scale.caption[2] = "0";
        scale.caption[1] = scale.caption[3] = "65535";
        scale.SetMode(0, 0.5f, 2.0f, true, false);
        const QImage shot = scale.grab().toImage();
        const KeyCaptionLayout layout = scale.CaptionLayout();
        std::string texts;
        for (const KeyCaption& k : layout.captions) texts += k.text.toStdString() + " ";
        EXPECT_EQ(texts.substr(0, std::strlen(c.kept)), c.kept);
        if (c.size.width() == 240) {
            EXPECT_EQ(texts, c.kept);
            EXPECT_EQ(layout.points, 8);
        }
        for (size_t i = 0; i < layout.captions.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(layout.captions[i]
                                 .ink.adjusted(-1, 0, 1, 0)
                                 .intersects(layout.captions[j].ink.adjusted(-1, 0, 1, 0)))
                    << layout.captions[i].text.toStdString() << " meets "
                    << layout.captions[j].text.toStdString();
        const QColor face = scale.palette().color(QPalette::Button);
        std::vector<int> inked(layout.captions.size(), 0);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                if (layout.square.contains(x, y) || shot.pixelColor(x, y) == face) continue;
                bool owned = false;
                for (size_t k = 0; k < layout.captions.size(); ++k)
                    if (layout.captions[k].ink.adjusted(-1, 0, 1, 0).contains(x, y)) {
                        owned = true;
                        ++inked[k];
                    }
                EXPECT_TRUE(owned) << "ink outside every caption at " << x << ", " << y;
            }
        for (size_t k = 0; k < inked.size(); ++k)
            EXPECT_GT(inked[k], 0) << layout.captions[k].text.toStdString();
        if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
            shot.save(
                QString(out) +
                QString("/color_scale_2d_%1x%2.png").arg(c.size.width()).arg(c.size.height()));
    }
}

TEST(CColorScale2D, ModeThreeIsIgnored) {
    CColorScale2D scale;
    scale.SetMode(1, 0.3f, 2.0f, true, false);
    scale.SetMode(3, 0.8f, 0.5f, true, true);
    EXPECT_EQ(scale.iMode, 1);
    EXPECT_EQ(scale.fBalance, 0.3f);
    EXPECT_EQ(scale.fScale, 2.0f);
}
