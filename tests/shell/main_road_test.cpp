// The main road through the program as `tarvel` runs it: the application object started with a
// dataset's first file, the three windows against the files read independently, a drag, the
// other ways in (the Open command, a drop) and what closing leaves behind.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "core/settings.h"
#include "display/engine/CCurveSet.h"
#include "document/COpenDialog.h"
#include "document/CTarvelDoc.h"
#include "document/engine/preferences.h"
#include "platform/dialog_codes.h"
#include "shell/BarState.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvelApp.h"
#include "shell/CTarvelView.h"
#include "platform/qt/PumpPendingMessages.h"
#include "shell/engine/view_layout.h"
#include "tests/shell/quiet_program.h"
#include "tests/shell/planes_of_files.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// The three sizes differ, so mixed-up axes show in the planes.
constexpr int kWidth = 64, kHeight = 48, kSlices = 16;

std::vector<uint8_t> BmpRows(const std::string& path) {
    return tq::test::BmpRows(path, kWidth, kHeight);
}

void ExpectPlanesThrough(CTarvelView& view, const std::vector<std::vector<uint8_t>>& slices, int x,
                         int y, int z) {
    tq::test::ExpectPlanesThrough(view, slices, kWidth, kHeight, x, y, z);
}

std::vector<std::string> PageFiles(const std::string& folder) {
    std::vector<std::string> found;
    // With the error code a folder that no longer exists gives an empty list instead of an
    // exception, so the check after exit holds whether the program removes only its page files or
    // the folder too.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind("Kor", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

class MainRoad : public testing::Test {
protected:
    void SetUp() override {
        // The settings are written before a test starts the application. The bar state and window
        // position are cleared, so that values found after exit were stored by that run.
        WriteRegInt(kAppName, kPreferencesSection, "Load 3D data automatically", 1);
        WriteRegString(kAppName, kBarStateSection, "State", nullptr);
        WriteRegInt(kAppName, "Settings", "RightWindowPosition", 0);
        DatasetFixture fixture;
        fixture.folder = dir.file("data");
        fixture.width = kWidth;
        fixture.height = kHeight;
        fixture.count = kSlices;
        paths = WriteDataset(fixture);
        for (const std::string& p : paths) slices.push_back(BmpRows(p));
    }
    void TearDown() override {
        // The setting outlives this test object, so it is switched off again for the tests that
        // follow.
        WriteRegInt(kAppName, kPreferencesSection, "Load 3D data automatically", 0);
    }

    // What the road must leave after opening the series in 3D on disk.
    void ExpectOpenedIn3D(CMainFrame& frame) {
        CTarvelDoc& doc = *frame.Document();
        ASSERT_EQ(doc.iViewMode, kView3D);
        EXPECT_EQ(doc.strFilePath, paths[0]);
        // rfind with position 0 finds a match only at the very start, so this is a prefix test:
        // the caption may go on after "scan".
        EXPECT_EQ(frame.windowTitle().toStdString().rfind("Tarvel - scan", 0), 0u)
            << frame.windowTitle().toStdString();
        EXPECT_EQ(frame.StatusBarPanes().PaneText(1), "3D(disk)");
        EXPECT_EQ(frame.StatusBarPanes().PaneText(4), "");
        EXPECT_EQ(
            frame.StatusBarPanes().PaneText(5).toStdString().rfind(ZoomText(doc.iZoomPercent), 0),
            0u)
            << frame.StatusBarPanes().PaneText(5).toStdString();
        // The planes start in the middle, counted from 0: 64 / 2 - 1 = 31, 48 / 2 - 1 = 23 and 16
        // / 2 - 1 = 7.
        EXPECT_EQ(doc.iCurX, 31);
        EXPECT_EQ(doc.iCurY, 23);
        EXPECT_EQ(doc.iCurZ, 7);
        ExpectPlanesThrough(*frame.MainView(), slices, 31, 23, 7);
    }

    tq::test::TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::vector<uint8_t>> slices;
};

TEST_F(MainRoad, CommandLineOpensTheSeriesIn3DAndADragMovesThePlanes) {
    ScriptedUser user;
    QuietApp app;
    ASSERT_TRUE(app.InitInstance({"tarvel", QString::fromStdString(paths[0])}));
    PumpPendingMessages();
    CMainFrame& frame = *app.MainFrame();
    ExpectOpenedIn3D(frame);
    // A failed ASSERT inside a helper returns from that helper alone, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    // The folder name is copied now because it is needed after ExitInstance, when the document
    // should no longer be relied on.
    const std::string pageFolder = app.Document()->strTempDir;

    // The drag starts where the planes cross, at (31, 23). The transaxial window shows one z
    // plane, so the drag moves x and y and leaves z at 7.
    tq::test::DragInImage(*frame.MainView()->Window(kWinTransaxial), {31, 23}, {10, 5});
    ASSERT_FALSE(HasFatalFailure());
    PumpPendingMessages();
    EXPECT_EQ(app.Document()->iCurX, 10);
    EXPECT_EQ(app.Document()->iCurY, 5);
    EXPECT_EQ(app.Document()->iCurZ, 7);
    ExpectPlanesThrough(*frame.MainView(), slices, 10, 5, 7);

    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_GT(ReadRegString(kAppName, kBarStateSection, "State", "", nullptr, 0), 1);
    EXPECT_GT(ReadRegInt(kAppName, "Settings", "RightWindowPosition", 0), 0);
    // The page files of the volume on disk must be gone once the program has ended.
    EXPECT_TRUE(PageFiles(pageFolder).empty());
}

// Each right-button line through a window shows its profile, the second as the first: the view
// puts the floating "Profile" bar away when a line starts, which must not end that line.
TEST_F(MainRoad, TwoProfileLinesOneAfterTheOtherEachShowTheirProfile) {
    ScriptedUser user;
    QuietApp app;
    ASSERT_TRUE(app.InitInstance({"tarvel", QString::fromStdString(paths[0])}));
    PumpPendingMessages();
    CMainFrame& frame = *app.MainFrame();
    ASSERT_EQ(app.Document()->iViewMode, kView3D);
    CImageWinEx& window = *frame.MainView()->Window(kWinTransaxial);
    // The second line starts while the "Profile" bar of the first is still shown, which is the
    // case the test is about.
    for (const auto& [from, to] :
         {std::pair{POINT{5, 10}, POINT{50, 30}}, std::pair{POINT{40, 5}, POINT{8, 40}}}) {
        POINT start{}, end{};
        // The lines are given in image pixels, but the mouse handlers take client points of the
        // window, so both ends are converted first.
        tq::test::ClientPointsOf(window, from, to, start, end);
        ASSERT_FALSE(HasFatalFailure());
        // The handlers are called directly in the order of a real drag. The button flag is set
        // while the button is held and is 0 on release.
        window.OnRButtonDown(MK_RBUTTON, start);
        window.OnMouseMove(MK_RBUTTON, end);
        window.OnRButtonUp(0, end);
        PumpPendingMessages();
        EXPECT_TRUE(frame.IsBarVisible(ControlBar::Profile)) << from.x;
        // More than three points means that a real profile was drawn; from.x in the message tells
        // which of the two lines failed.
        EXPECT_GT(frame.ProfileCurveSet()->curves[0].n, 3) << from.x;
    }
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(MainRoad, TheOpenCommandAndADropTakeTheSameRoad) {
    ScriptedUser user;
    QuietApp app;
    ASSERT_TRUE(app.InitInstance({"tarvel"}));
    CMainFrame& frame = *app.MainFrame();
    const QString chosen = QString::fromStdString(paths[0]);
    // The answer is queued before the command because RunCommand does not return until the dialog
    // has ended; this function acts as the person while it is open.
    user.AnswerDialog([&](QDialog& dialog) {
        auto& open = static_cast<COpenDialog&>(dialog);
        open.FileDialog()->selectFile(chosen);
        // The signals a person's clicks would cause are sent by hand: first the file becomes
        // current, then the view is chosen, and fileSelected comes last because it completes the
        // dialog.
        emit open.FileDialog()->currentChanged(chosen);
        auto* openAs = open.findChild<QComboBox*>("1051");
        // ASSERT cannot be used in a function that returns a value, so the null pointer is
        // reported here and guarded against on the next line.
        EXPECT_NE(openAs, nullptr);
        if (openAs != nullptr) openAs->setCurrentIndex(openAs->findText("3D view"));
        emit open.FileDialog()->fileSelected(chosen);
        return open.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_FILE_OPEN));
    PumpPendingMessages();
    ExpectOpenedIn3D(frame);
    ASSERT_FALSE(HasFatalFailure());

    DatasetFixture other;
    other.folder = dir.file("other");
    other.prefix = "other";
    other.width = kWidth;
    other.height = kHeight;
    // Six slices instead of 16 and another prefix make the dropped series distinguishable from the
    // one already open.
    other.count = 6;
    const std::vector<std::string> otherPaths = WriteDataset(other);
    QMimeData data;
    // The third file is dropped, not the first: the whole series must still open, with all 6
    // slices.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(otherPaths[2]))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // As a person's drag: the frame sees the drag enter before the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QCoreApplication::sendEvent(&frame, &drop);
    PumpPendingMessages();
    EXPECT_EQ(app.Document()->iViewMode, kView3D);
    EXPECT_EQ(app.Document()->nVolSlicesTotal, 6);
    EXPECT_EQ(frame.windowTitle().toStdString().rfind("Tarvel - other", 0), 0u)
        << frame.windowTitle().toStdString();
    EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
