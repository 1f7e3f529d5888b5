#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include "display/MainStatusBar.h"
#include "platform/program_path.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

// Collects the addresses handed to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Qt calls this by the name given to setUrlHandler, so it must remain a slot called Open that
    // takes a QUrl.
    void Open(const QUrl& url) { opened << url; }
};

TEST(FrameServices, TheWelcomePageOpensOnlyWhenItLiesBesideTheProgram) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    FrameFixture f;
    CMainFrame& frame = f.Make();
    const QString folder =
        QFileInfo(QString::fromStdString(ProgramFilePath())).absolutePath() + "/help";
    const QString page = folder + "/Welcome2TQ.htm";
    // A page left from an earlier run would make the first half fail, so it is removed before the
    // frame is asked.
    QFile::remove(page);
    frame.ShowWelcomePage();
    EXPECT_TRUE(catcher.opened.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    frame.ShowWelcomePage();
    // Cleaning up comes before the count is asserted, so a wrong count leaves neither the page nor
    // a handler pointing at the destroyed catcher. The rmdir call removes the folder only if it is
    // empty, so other help files stay.
    QFile::remove(page);
    QDir().rmdir(folder);
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toLocalFile(), page);
}

// Makes the protected drop handler callable and replaces the opening of a dataset with a note of
// its path. Returning 1 reports success to the caller without loading anything.
struct OpeningFrame : CMainFrame {
    using CMainFrame::CMainFrame;
    using CMainFrame::dropEvent;
    std::vector<std::string> opened;
    int OpenDataset(const std::string& path, int) override {
        opened.push_back(path);
        return 1;
    }
};

TEST(FrameServices, ADroppedFileOpensTheFirstOfSeveralUnlessTheDocumentIsBusy) {
    tq::test::TempDir dir;
    const std::string first = dir.file("scan_0001.tif");
    // Three bytes are enough, as the overridden open method never reads the file. The second URL
    // names a file that is not written at all.
    tq::test::WriteFileBytes(first, "II*");
    CTarvelDoc doc;
    OpeningFrame frame(&doc);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                  QUrl::fromLocalFile(QString::fromStdString(dir.file("other.tif")))});
    // Each drop gets a new event, because an event keeps its accepted state. The event does not
    // own the mime data, so one object serves both drops.
    auto drop = [&] {
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        frame.dropEvent(&event);
    };
    doc.bBusy = 1;
    drop();
    EXPECT_TRUE(frame.opened.empty());
    doc.bBusy = 0;
    drop();
    // The document takes it (its open hook) and hands it to the frame's open road.
    EXPECT_EQ(frame.opened, std::vector<std::string>{first});
    EXPECT_TRUE(frame.acceptDrops());
    frame.DragAcceptFiles(false);
    EXPECT_FALSE(frame.acceptDrops());
}

TEST(FrameServices, ToolbarButtonsAreActionsByIdAndThoseWithoutHandlerStayDisabled) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    QStringList ids;
    for (QAction* action : frame.ToolBar().actions())
        ids << (action->isSeparator() ? "-" : action->objectName());
    // Compares order and grouping in one string, with a dash for each separator, so moving a
    // button or separator means changing this line too.
    EXPECT_EQ(ids.join(' '),
              "57601 32799 - 32826 32814 32844 - 32777 32778 32779 32780 32846 - 32811 - 57669");
    EXPECT_EQ(frame.ToolBar().objectName(), "59392");
    EXPECT_EQ(frame.ToolBar().iconSize(), QSize(32, 32));
    EXPECT_EQ(frame.CommandAction(57601)->statusTip(), "Open dataset (Ctrl+O)");
    // The tool tip has two spaces before the shortcut where the status tip has one.
    EXPECT_EQ(frame.CommandAction(57601)->toolTip(), "Open dataset  (Ctrl+O)");
    CommandState state;
    // The return value tells whether a handler exists, and state.enabled whether the command is
    // available now. Button 57669 has no handler, so both calls return false; 32844 below has one
    // and is merely disabled.
    EXPECT_FALSE(frame.UpdateCommand(57669, state));
    EXPECT_FALSE(frame.RunCommand(57669));
    // The 3D-distance point is the document's: it needs a volume.
    EXPECT_TRUE(frame.UpdateCommand(32844, state));
    EXPECT_FALSE(state.enabled);
    // The document's own commands are routed to it: VOI viewing needs a volume.
    EXPECT_TRUE(frame.UpdateCommand(ID_VOI_VIEWING_MODE, state));
    EXPECT_FALSE(state.enabled);
    // A shortcut runs the update handler first: no reverse while no animation runs.
    f.doc.bAnimationCyclic = 1;
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_ANIMATION_REVERSE));
    EXPECT_EQ(f.doc.bAnimationCyclic, 1);
}

TEST(FrameServices, EveryToolbarButtonHasItsPictureOf32By32) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    for (QAction* action : frame.ToolBar().actions()) {
        if (action->isSeparator()) continue;
        const std::string id = action->objectName().toStdString();
        EXPECT_TRUE(action->icon().availableSizes().contains(QSize(32, 32))) << id;
        // An icon can report the right size and still be blank, so the pixels are examined too.
        // The size is asserted first because the loops read the full 32 by 32 area.
        const QImage picture = action->icon().pixmap(32, 32).toImage();
        ASSERT_EQ(picture.size(), QSize(32, 32)) << id;
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) drawn += qAlpha(picture.pixel(x, y)) != 0;
        EXPECT_GT(drawn, 0) << id;
    }
}

// Showing an action's status text sends the frame a status tip event, which covers the pane's text
// for a while. An empty prompt ends it, and the "Ready" set before must return without being set
// again.
TEST(FrameServices, PromptsShowInPaneZeroAndItsOwnTextComesBack) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    frame.SetPaneText(0, "Ready", false);
    frame.CommandAction(57601)->showStatusText(&frame);
    EXPECT_EQ(frame.StatusBarPanes().PaneText(0), "Open dataset (Ctrl+O)");
    frame.ShowStatusPrompt(QString());
    EXPECT_EQ(frame.StatusBarPanes().PaneText(0), "Ready");
}

TEST(FrameServices, PanelsTakeNoInputWhileTheDocumentProcesses) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    const QList<QDockWidget*> bars = frame.findChildren<QDockWidget*>();
    ASSERT_EQ(bars.size(), 8);
    // Disabling comes first, so the second pass proves that the panels can be enabled again and
    // not just that they start enabled. The check is on each dock's content widget, not on the
    // dock.
    for (bool enable : {false, true}) {
        frame.EnablePanels(enable);
        for (QDockWidget* bar : bars) {
            ASSERT_NE(bar->widget(), nullptr);
            EXPECT_EQ(bar->widget()->isEnabled(), enable) << bar->windowTitle().toStdString();
        }
    }
}

TEST(FrameServices, TheScaleBarSitsOnPaneSixAndTellsTheAnnotation) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    frame.show();
    EXPECT_EQ(GetMainStatusBar(), &frame.StatusBarPanes());
    f.doc.annotSettings.nPaneMode = 1;
    frame.SetScaleBarPane(2.0f, 9.5f, 0);
    CPaneStatic& pane = frame.ScaleBarPane();
    EXPECT_EQ(pane.bCreated, 1);
    EXPECT_EQ(pane.bShown, 1);
    EXPECT_EQ(pane.parentWidget(), &frame.StatusBarPanes());
    QRect paneRect;
    ASSERT_TRUE(frame.StatusBarPanes().GetItemRect(6, &paneRect));
    // The scale bar leaves one pixel free at the left, top and right and reaches the pane's bottom
    // edge: a pane of 100 by 20 gives a bar of 98 by 19.
    EXPECT_EQ(pane.geometry(), paneRect.adjusted(1, 1, -1, 0));
    EXPECT_EQ(f.doc.annotSettings.fZoom, 2.0f);
    EXPECT_EQ(f.doc.annotSettings.fPixelSize, 9.5f);
    // With 1 as the last argument the bar is hidden and the annotation's zoom and pixel size go to
    // zero, although 2.0 and 9.5 are passed again.
    frame.SetScaleBarPane(2.0f, 9.5f, 1);
    EXPECT_EQ(pane.bShown, 0);
    EXPECT_EQ(f.doc.annotSettings.fZoom, 0.0f);
    EXPECT_EQ(f.doc.annotSettings.fPixelSize, 0.0f);
    // A pane laid out again carries the scale bar with it.
    frame.StatusBarPanes().StorePaneWidth(5, 60);
    // Pending layout events must run first, and the pane's rectangle is then read afresh because
    // the old one may no longer apply.
    QApplication::processEvents();
    ASSERT_TRUE(frame.StatusBarPanes().GetItemRect(6, &paneRect));
    EXPECT_EQ(pane.geometry(), paneRect.adjusted(1, 1, -1, 0));
}

TEST(FrameServices, LoadingPreferencesSettleTheAnimationThenRunTheirDialog) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    MakeSeries(f.doc);
    frame.StartAnimation();
    ScriptedUser user;
    QString shown;
    user.AnswerDialog([&](QDialog& dialog) {
        shown = dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_PREF_LOADING));
    EXPECT_EQ(frame.AnimationTimer(), 0);
    // The command's update, asked before it runs, has already stopped the animation (quick).
    EXPECT_EQ(f.sleeps, (std::vector<int>{100}));
    // The title is filled in by the scripted answer, so it stays empty if no dialog came up.
    EXPECT_FALSE(shown.isEmpty());
}

}  // namespace
}  // namespace tq::test

#include "frame_services_test.moc"
