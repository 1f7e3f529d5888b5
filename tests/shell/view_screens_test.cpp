// Grabs of the main view in its arrangements, to be looked at beside their description: written
// into $TARVEL_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <cstdlib>

#include "tests/shell/view_fixture.h"

namespace {

// Ramps in the volume windows' bitmaps, so that each picture shows its orientation.
void FillRamps(CTarvelView& view) {
    // Brightness grows by one step per column and two per row, so a flipped or transposed picture
    // can be told from a correct one. In a 64 x 48 bitmap the last pixel gets 255 * (63 + 94) /
    // 160 = 250, so the value stays within a byte. Rows are addressed through GetBytesPerLine
    // because a row may be longer than its visible pixels.
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal, kWin2D}) {
        CDib& dib = view.Window(w)->dib;
        const SIZE size = dib.GetDimensions(false);
        uint8_t* bits = dib.GetBits();
        // A window without a bitmap yet is skipped.
        if (!bits) continue;
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                bits[static_cast<size_t>(y) * dib.GetBytesPerLine() + x] =
                    static_cast<uint8_t>(255 * (x + 2 * y) / (size.cx + 2 * size.cy));
    }
}

void Grab(CTarvelView& view, const char* name) {
    // Lets pending layout and paint events run, so that the grab shows the finished arrangement.
    QApplication::processEvents();
    const QPixmap shot = view.grab();
    EXPECT_EQ(shot.size(), view.size());
    // Without the variable the test still grabs and checks the size, but writes no file.
    if (const char* dir = std::getenv("TARVEL_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QString(dir) + "/" + name + ".png"));
    }
}

}  // namespace

TEST(MainViewScreens, ArrangementsTwoDAndZoomed) {
    ViewFixture f;
    f.doc.annotSettings.nPaneMode = 1;
    f.LoadVolume();
    FillRamps(f.view);
    for (int layout : {0, 1, 2}) {
        f.doc.iAlt3DLayout = layout;
        f.view.LayoutWindows(0);
        Grab(f.view, ("layout" + std::to_string(layout)).c_str());
        EXPECT_TRUE(f.view.Window(kWinAnnotation)->isVisible());
    }
    // A small view at 800 percent makes the content wider than the view, which is what brings up
    // the horizontal scroll bar.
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
    // This bitmap is new and has to exist before FillRamps runs again. Its size matches the
    // nCurImageWidth and nCurImageHeight set above.
    f.view.Window(kWin2D)->dib.Create({200, 120}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    FillRamps(f.view);
    f.view.resize(640, 480);
    f.view.LayoutWindows(0);
    Grab(f.view, "twoD");
    EXPECT_TRUE(f.view.Window(kWin2D)->isVisible());
    EXPECT_FALSE(f.view.Window(kWinTransaxial)->isVisible());
}
