// The gating panel's file commands on screen: engineering mode with the settings and ROI-file
// buttons, and the real "Keep Settings" and "Output dir..." boxes, kept in the build folder for
// a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/QtUserDialogs.h"
#include "tests/scantools/gating_panel_fixture.h"

namespace {

using tq::test::GatingPanelFixture;

void Save(QWidget& widget, const char* name) {
    const QImage picture = widget.grab().toImage();
    ASSERT_TRUE(picture.save(QStringLiteral(TARVEL_BINARY_DIR "/gating_files_%1.png").arg(name)));
}

// Clicks the button, photographs the box it shows and cancels it; the box's text, empty when
// none showed.
QString PhotographBoxOf(QAbstractButton* button, const char* name) {
    QString text;
    QTimer::singleShot(0, [&text, name] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        EXPECT_EQ(box->windowTitle(), "Attention!");
        Save(*box, name);
        box->button(QMessageBox::Cancel)->click();
    });
    button->click();
    return text;
}

TEST(GatingFilesScreens, EngineeringButtonsAndBoxes) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    CGatingDlg& p = *f.panel;
    f.doc.bEngineeringMode = 1;
    p.show();
    p.UpdateControls();
    for (int id : {1255, 1257, 1084, 1243, 1244, 1260}) {
        EXPECT_TRUE(f.Control<QWidget>(id)->isVisible()) << id;
        EXPECT_TRUE(f.Control<QWidget>(id)->isEnabled()) << id;
    }
    Save(p, "engineering");

    QtUserDialogs screen;
    const UserDialogsScope real(screen);

    EXPECT_TRUE(PhotographBoxOf(f.Control<QPushButton>(1084), "keep_settings")
                    .contains("    Manually adjustable every 45 degrees.\n"));
    EXPECT_TRUE(PhotographBoxOf(f.Control<QPushButton>(1260), "output_dir")
                    .startsWith("Current output folder is the default folder: \n "));
}

}  // namespace
