// The status-bar scale bar over the seventh pane of a stand-in bar, looked at in grabs.
#include <gtest/gtest.h>

#include <QImage>

#include "display/CPaneStatic.h"
#include "tests/display/seven_pane_status_bar.h"

namespace {

class PaneStatic : public testing::Test {
protected:
    PaneStatic() {
        statusBar.bar.resize(900, 24);
        statusBar.bar.show();
    }
    tq::test::SevenPaneStatusBar statusBar;
};

bool Dark(const QImage& picture, int x, int y) { return qGray(picture.pixel(x, y)) < 100; }

TEST_F(PaneStatic, CreatedOnceOverItsPaneAndFollowsIt) {
    CPaneStatic pane;
    ASSERT_TRUE(pane.CreateInPane(6, ""));
    EXPECT_EQ(pane.parentWidget(), &statusBar.bar);
    // A QRect made from two points includes both corners, so the pane is 138 pixels wide.
    EXPECT_EQ(pane.geometry(), QRect(QPoint(761, 3), QPoint(898, 21)));
    EXPECT_FALSE(pane.CreateInPane(5, ""));
    EXPECT_EQ(pane.iPane, 6);
    // 200 columns narrower and 6 rows taller: the left edge goes from 761 to 561 and the bottom
    // from 21 to 27.
    statusBar.bar.resize(700, 30);
    pane.Reposition();
    EXPECT_EQ(pane.geometry(), QRect(QPoint(561, 3), QPoint(698, 27)));

    CPaneStatic noBar;
    SetMainStatusBar(nullptr);
    EXPECT_FALSE(noBar.CreateInPane(6, ""));
    EXPECT_FALSE(noBar.bCreated);
}

TEST_F(PaneStatic, BarLengthsAndBlankWhenNotShown) {
    // Length is a round distance / pixel size x zoom: 1000 / 9.7 = 103, but 300 x 2 / 5 = 120,
    // since 1000 would need 400 pixels in a pane of 138.
    const struct {
        float pixelSize, zoom;
        int length;
    } cases[] = {{10, 1, 100}, {9.7f, 1, 103}, {5, 2, 120}};
    for (const auto& c : cases) {
        // A fresh pane for each case, because one that is already created refuses CreateInPane.
        CPaneStatic pane;
        ASSERT_TRUE(pane.CreateInPane(6, ""));
        pane.bShown = 1;
        pane.fPixelSize = c.pixelSize;
        pane.fZoom = c.zoom;
        const QImage picture = pane.grab().toImage();
        // The bar starts at column 2 on this row, and its end tick rises at least 5 rows above it.
        const int y0 = pane.height() - 2;
        EXPECT_TRUE(Dark(picture, 2 + c.length / 2, y0)) << c.length;
        EXPECT_TRUE(Dark(picture, 2 + c.length, y0 - 5)) << c.length;  // end tick
        EXPECT_FALSE(Dark(picture, 2 + c.length + 2, y0 - 5)) << c.length;
        if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
            picture.save(QString("%1/pane_static_%2.png").arg(out).arg(c.length));
        pane.bShown = 0;
        const QImage blank = pane.grab().toImage();
        // The whole row is scanned, so a leftover piece of the bar at any column fails.
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(blank.pixel(x, y0), pane.palette().color(QPalette::Base).rgb()) << x;
        statusBar.bar.show();
    }
}

}  // namespace
