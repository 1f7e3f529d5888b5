// Through the program as `tarvel` runs it: a series of 21 cross-sections opened in 3D, its SPR
// navigation image created from the "Image control" panel, a Z-slider move, and two 3D-distance
// points saved, removed and loaded back through the "3D dist" panel.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "core/settings.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "document/engine/preferences.h"
#include "navigation/C3DDistDlg.h"
#include "navigation/CNavDlg.h"
#include "platform/dialog_codes.h"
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

QStringList Rows(const QTreeWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows << list.topLevelItem(i)->text(0) + "|" + list.topLevelItem(i)->text(1);
    return rows;
}

TEST(NavigationRoad, SprImageSliderAndPointListThroughTheProgram) {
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
    auto* nav = dynamic_cast<CNavDlg*>(frame.Navigation());
    auto* dist = dynamic_cast<C3DDistDlg*>(frame.Distances());
    ASSERT_NE(nav, nullptr);
    ASSERT_NE(dist, nullptr);

    // The SPR image: asked for, written beside the series and shown in the panel.
    ASSERT_TRUE(nav->createSprButton->isVisibleTo(nav));
    user.AnswerMessageBox(IDOK);
    nav->createSprButton->click();
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/scan_rec_spr.bmp")));
    ASSERT_NE(nav->navImage->dib.GetHeader(), nullptr);
    EXPECT_EQ(nav->navImage->dib.GetHeader()->biWidth, kHeight);
    EXPECT_EQ(nav->navImage->dib.GetHeader()->biHeight, kSlices);
    EXPECT_TRUE(nav->navImage->isVisibleTo(nav));
    EXPECT_FALSE(nav->createSprButton->isVisibleTo(nav));

    // The Z slider moves the three planes; the top is the last slice.
    nav->sliders[CNavDlg::kZ]->setValue(kSlices - 1 - 12);
    PumpPendingMessages();
    EXPECT_EQ(doc.iCurZ, 12);
    tq::test::ExpectPlanesThrough(*frame.MainView(), slices, kWidth, kHeight, doc.iCurX, doc.iCurY,
                                  12);

    // Two points, saved, removed and loaded back.
    EXPECT_TRUE(frame.RunCommand(32844));
    nav->sliders[CNavDlg::kX]->setValue(kWidth - 1 - 5);
    PumpPendingMessages();
    EXPECT_TRUE(frame.RunCommand(32844));
    EXPECT_TRUE(frame.IsBarVisible(ControlBar::Distance3D));
    ASSERT_EQ(doc.distPoints.size(), 2u);
    EXPECT_EQ(doc.distPoints[1].x, 5);
    EXPECT_EQ(doc.distPoints[0].z, 12);
    EXPECT_EQ(doc.distPoints[1].z, 12);
    dist->GoToPoint(0);
    const QStringList recorded = Rows(*dist->list);
    ASSERT_EQ(recorded.size(), 2);
    const std::string file = dir.file("data/scan_rec_PointList.csv");
    user.AnswerSaveFile(QString::fromStdString(file)).AnswerMessageBox(IDOK);
    dist->saveButton->click();
    dist->removeAllButton->click();
    EXPECT_TRUE(doc.distPoints.empty());
    user.AnswerOpenFile(QString::fromStdString(file));
    dist->loadButton->click();
    EXPECT_EQ(Rows(*dist->list), recorded);
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        nav->grab().save(QString(out) + "/image_control.png");
        dist->grab().save(QString(out) + "/distance_3d.png");
    }
    EXPECT_EQ(user.pending(), 0u);

    EXPECT_EQ(app.ExitInstance(), 0);
    WriteRegInt(kAppName, kPreferencesSection, "Load 3D data automatically", 0);
}

}  // namespace
