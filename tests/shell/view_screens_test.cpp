// Grabs of the main view in its arrangements, to be looked at beside their description: written
// into $TARVEL_SCREENSHOT_DIR when it is set. The windows are tinted by kind so that the
// placement shows without the painting of their pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <cstdlib>

#include "tests/shell/view_fixture.h"

namespace {

void Tint(CTarvelView& view) {
    const QColor colours[kViewWindows] = {QColor(70, 110, 160), QColor(90, 150, 90), QColor(160, 120, 60),
                                          QColor(120, 80, 140), QColor(200, 200, 170)};
    for (int i = 0; i < kViewWindows; ++i) {
        CImageWinEx* w = view.Window(static_cast<ViewWindow>(i));
        QPalette p = w->palette();
        p.setColor(QPalette::Button, colours[i]);  // the role the windows take from the content
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

void Grab(CTarvelView& view, const char* name) {
    QApplication::processEvents();
    const QPixmap shot = view.grab();
    EXPECT_EQ(shot.size(), view.size());
    if (const char* dir = std::getenv("TARVEL_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QString(dir) + "/" + name + ".png"));
    }
}

}  // namespace

TEST(MainViewScreens, ArrangementsTwoDAndZoomed) {
    ViewFixture f;
    Tint(f.view);
    f.view.bAnnotationPane = true;
    f.LoadVolume();
    for (int layout : {0, 1, 2}) {
        f.doc.iAlt3DLayout = layout;
        f.view.LayoutWindows(0);
        Grab(f.view, ("layout" + std::to_string(layout)).c_str());
        EXPECT_TRUE(f.view.Window(kWinAnnotation)->isVisible());
    }
    f.doc.bFitToScreen = 0;
    f.doc.iZoomPercent = 800;
    f.doc.iAlt3DLayout = 0;
    f.view.resize(400, 300);
    f.view.LayoutWindows(0);
    Grab(f.view, "zoom800");
    EXPECT_TRUE(f.view.horizontalScrollBar()->isVisible());

    f.doc.iViewMode = 1;
    f.doc.bFitToScreen = 1;
    f.doc.nCurImageWidth = 200;
    f.doc.nCurImageHeight = 120;
    f.view.resize(640, 480);
    f.view.LayoutWindows(0);
    Grab(f.view, "twoD");
    EXPECT_TRUE(f.view.Window(kWin2D)->isVisible());
    EXPECT_FALSE(f.view.Window(kWinTransaxial)->isVisible());
}
