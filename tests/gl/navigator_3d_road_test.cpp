// Through the program as `tarvel` runs it: a series opened in 3D, the 3D navigator shown from
// its command, and a left drag of the X-Y plane in the OpenGL view moving the main view's three
// planes to the slice it sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdlib>

#include "core/settings.h"
#include "document/CTarvelDoc.h"
#include "document/engine/preferences.h"
#include "navigation/CImgGLwin.h"
#include "shell/BarState.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvelApp.h"
#include "shell/CTarvelView.h"
#include "platform/qt/PumpPendingMessages.h"
#include "tests/shell/quiet_program.h"
#include "tests/shell/planes_of_files.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr int kWidth = 40, kHeight = 32, kSlices = 21;

void Mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

TEST(Navigator3DRoad, DraggingTheXYPlaneMovesTheMainViewToItsSlice) {
    tq::test::TempDir dir;
    const std::vector<std::string> paths =
        WriteSeriesOpenedIn3D(dir.file("data"), kWidth, kHeight, kSlices);
    std::vector<std::vector<uint8_t>> slices;
    for (const std::string& p : paths) slices.push_back(tq::test::BmpRows(p, kWidth, kHeight));

    ScriptedUser user;
    QuietApp app;
    ASSERT_TRUE(app.InitInstance({"tarvel", QString::fromStdString(paths[0])}));
    PumpPendingMessages();
    CMainFrame& frame = *app.MainFrame();
    CTarvelDoc& doc = *app.Document();
    ASSERT_EQ(doc.iViewMode, kView3D);

    ASSERT_TRUE(frame.RunCommand(32814));
    auto* view = dynamic_cast<CImgGLwin*>(frame.SliceView());
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 400 && (!view->isValid() || !view->isVisible()); ++i)
        QApplication::processEvents();
    ASSERT_EQ(view->bGLReady, 1);
    // Docked under "Image control", the panel has room for its view.
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    EXPECT_GE(view->parentWidget()->height(), 192) << frame.height() << " nav " << dynamic_cast<QWidget*>(frame.Navigation())->height() << " minhint " << dynamic_cast<QWidget*>(frame.Navigation())->minimumSizeHint().height() << " min " << dynamic_cast<QWidget*>(frame.Navigation())->minimumHeight();
    view->SetViewOrientation(0);
    view->grabFramebuffer();  // projects the planes as drawn
    const int before = doc.iCurZ;

    // From a point of the X-Y plane clear of the other two, a short drag along its axis.
    const GlSlicePlane& xy = view->scene.planes[0];
    const QPoint centre(static_cast<int>(xy.projected[0].x * 0.75f + xy.projected[3].x * 0.25f),
                        static_cast<int>(xy.projected[0].y * 0.75f + xy.projected[3].y * 0.25f));
    Mouse(*view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(view->selectedPlane, 1);
    Mouse(*view, QEvent::MouseMove, centre + QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
    Mouse(*view, QEvent::MouseButtonRelease, centre + QPoint(0, 40), Qt::LeftButton,
          Qt::NoButton);
    PumpPendingMessages();
    EXPECT_NE(doc.iCurZ, before);
    tq::test::ExpectPlanesThrough(*frame.MainView(), slices, kWidth, kHeight, doc.iCurX,
                                  doc.iCurY, doc.iCurZ);
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        frame.grab().save(QString(out) + "/navigator_3d_frame.png");
        view->parentWidget()->grab().save(QString(out) + "/navigator_3d.png");
    }
    EXPECT_EQ(user.pending(), 0u);

    EXPECT_EQ(app.ExitInstance(), 0);
    WriteRegInt(kAppName, kPreferencesSection, "Load 3D data automatically", 0);
}

}  // namespace
