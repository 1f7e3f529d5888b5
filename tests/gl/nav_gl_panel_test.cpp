// The "3D navigation" panel: Enter presses no button, the background through the colour
// chooser, the layout below its minimum size, and the close of its bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "navigation/CImgGLwin.h"
#include "navigation/CNavGLBar.h"
#include "navigation/CNavGLdlg.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace {

// The panel is built with a real document because a chosen colour has to land in two places, the
// view's crBackground and the document's crGLBackground.
TEST(NavGLPanel, EnterPressesNoButtonAndBackgroundReachesTheDocument) {
    CTarvelDoc doc;
    CNavGLdlg panel(&doc, nullptr);
    panel.resize(400, 300);
    panel.show();
    for (QPushButton* button : panel.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
    }
    ScriptedUser user;
    // The answer is queued before the click, since click() runs the button's handler before it
    // returns and the checks follow straight after.
    user.AnswerColor(0x00336699);
    panel.backgroundButton->click();
    EXPECT_EQ(panel.View().crBackground, 0x00336699u);
    EXPECT_EQ(doc.crGLBackground, 0x00336699u);
    ASSERT_EQ(user.shown().size(), 1u);
    user.AnswerColor(std::nullopt);  // Cancel keeps the colour
    panel.backgroundButton->click();
    EXPECT_EQ(doc.crGLBackground, 0x00336699u);
}

TEST(NavGLPanel, LayoutKeepsItsPlacesBelowTheMinimumAndTheViewAtLeast64Wide) {
    CNavGLdlg panel(nullptr, nullptr);
    panel.resize(400, 300);
    panel.show();
    const QRect view = panel.view->geometry();
    EXPECT_EQ(view.top(), 5);
    // QRect::right() is the last column inside the rectangle, so a 5 pixel margin in a 400 wide
    // panel puts it at 394; bottom() works the same way.
    EXPECT_EQ(view.right(), 400 - 5 - 1);
    EXPECT_EQ(view.bottom(), 300 - 5 - 1);
    // Too narrow first, then too low at full width: either alone must leave the view where the 400
    // x 300 layout put it.
    panel.resize(150, 300);
    EXPECT_EQ(panel.view->geometry(), view);
    panel.resize(400, 191);
    EXPECT_EQ(panel.view->geometry(), view);
    panel.resize(160, 300);
    EXPECT_GE(panel.view->width(), 64);
}

TEST(NavGLPanel, ClosingTheBarResetsTheSceneButKeepsTheVolume) {
    CNavGLBar bar(nullptr, nullptr, 59458);
    bar.resize(420, 320);
    bar.show();
    CImgGLwin& view = bar.Panel().View();
    view.SetVolume(100, 50, 20, 1, 1, 1);
    // Both values are moved off what the close restores, so a reset can be told from fields that
    // were never touched.
    view.cameraDistance = -2.0f;
    view.selectedPlane = 2;
    bar.CloseByButton();
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FLOAT_EQ(view.cameraDistance, -4.0f);
    EXPECT_EQ(view.selectedPlane, 0);
    EXPECT_EQ(view.scene.scaled[0], 100);
    EXPECT_EQ(view.scene.raw[2], 20);
}

TEST(NavGLPanel, SaveAsWritesTheSceneAndShowsAFailureInAnErrorBox) {
    CNavGLdlg panel(nullptr, nullptr);
    panel.resize(400, 300);
    panel.show();
    // The context comes up while events are processed. The loop is bounded so that a display
    // without OpenGL fails at the check below and does not hang.
    for (int i = 0; i < 200 && !panel.View().isValid(); ++i) QApplication::processEvents();
    ASSERT_EQ(panel.View().bGLReady, 1);
    tq::test::TempDir dir;
    ScriptedUser user;
    const QString good = QString::fromStdString(dir.file("scene.bmp"));
    user.AnswerSaveFile(good);
    panel.saveButton->click();
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Save the 3D navigation image as a color BMP file");
    EXPECT_EQ(user.shown()[0].details, QStringList{"(24-bit)BMP (*.bmp)"});
    // The two headers of a BMP take 14 + 40 = 54 bytes, so a larger file also holds pixel data.
    EXPECT_GT(std::filesystem::file_size(good.toStdString()), 54u);

    // One click uses both answers, the file dialog's and then the error box's, so the count goes
    // from 1 to 3 and the box is entry 2.
    user.AnswerSaveFile(QString::fromStdString(dir.file("scene.tif"))).AnswerMessageBox(IDOK);
    panel.saveButton->click();
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[2].caption, "Error!");
    EXPECT_EQ(user.shown()[2].text, "Only bmp and jpg formats are supported.");

    user.AnswerSaveFile(QString());  // Cancel
    panel.saveButton->click();
    // Only the file dialog is added; a cancelled save shows no error box.
    EXPECT_EQ(user.shown().size(), 4u);
}

TEST(NavGLPanel, SaveAsSitsAtTheBottomAndBackgroundAboveIt) {
    CNavGLdlg panel(nullptr, nullptr);
    panel.resize(400, 300);
    panel.show();
    const int h = panel.defaultButton->height();
    EXPECT_EQ(panel.saveButton->geometry().bottom() + 1, 300 - 5);
    EXPECT_EQ(panel.saveButton->height(), h);
    // Stacked upwards from the bottom: margin 5, the save button of height h, a gap of 4. With h =
    // 24 the background button would end at 267.
    EXPECT_EQ(panel.backgroundButton->geometry().bottom() + 1, 300 - 5 - h - 4);
}

}  // namespace
