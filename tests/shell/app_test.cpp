/*
 * Starts the application object inside the test process with made-up command lines and checks
 * which windows, messages and documents result, and that shutting down releases them. A start test
 * queues the answers to expected boxes, calls InitInstance, inspects the frame and document, and
 * in most cases calls ExitInstance. Event filters on the Qt application record what is painted
 * during the start, which is how the order of painting and loading is checked. The stored last
 * launch is shared between tests, so those that expect a first start clear it beforehand. The
 * remaining tests cover the about box and the message pump.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include "core/settings.h"
#include "core/version_info.h"
#include "display/engine/CCurveSet.h"
#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CSimProgDlg.h"
#include "shell/CAboutDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvelApp.h"
#include "shell/CTarvelView.h"
#include "platform/qt/PumpPendingMessages.h"
#include "shell/engine/startup_rules.h"
#include "tests/shell/quiet_program.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace {

// Counts the welcome page in place of showing it, so a start is not held up by a page and the
// tests can tell whether one was due.
class CountingApp : public CTarvelApp {
public:
    int welcomes = 0;

protected:
    void ShowWelcomePage() override { ++welcomes; }
};

// Puts the program name in front, where a command line carries it, so the tests list only the real
// arguments.
QStringList Args(std::initializer_list<QString> rest) {
    QStringList list{"tarvel"};
    for (const QString& arg : rest) list << arg;
    return list;
}

// The usage switch wins over the dataset named before it. InitInstance returns false without
// having made a frame or document, and ExitInstance must still work with neither.
TEST(TarvelApp, HelpShowsOnlyTheUsageTextAndNoWindow) {
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    CountingApp app;
    EXPECT_FALSE(app.InitInstance(Args({"/tmp/scan0001.bmp", "/?"})));
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text.toStdString(), UsageText());
    EXPECT_EQ(user.shown()[0].caption, "Tarvel");
    EXPECT_EQ(user.shown()[0].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(app.MainFrame(), nullptr);
    EXPECT_EQ(app.Document(), nullptr);
    EXPECT_EQ(app.welcomes, 0);
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST(TarvelApp, WrongExtensionWarnsAndStartUpGoesOn) {
    // Removes the stored launch, so this counts as a first start whatever ran before; the welcome
    // count of 1 below depends on it.
    WriteRegString("Tarvel", "LastLaunch", nullptr, nullptr);
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    CountingApp app;
    ASSERT_TRUE(app.InitInstance(Args({"/tmp/scan0001.tiff"})));
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text,
              "Invalid data file /tmp/scan0001.tiff (wrong format: invalid ext tiff)!");
    EXPECT_EQ(user.shown()[0].caption, "Warning!");
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_NE(app.Document(), nullptr);
    EXPECT_EQ(app.welcomes, 1);  // a first start
    // Whether or not a dataset opened, the windows draw profiles into the panel's curves.
    CCurveSet* curves = app.MainFrame()->ProfileCurveSet();
    ASSERT_NE(curves, nullptr);
    // The first curve is the one windows draw now, the second the saved one. The addresses are
    // compared, since the windows must share the panel's curves and not hold copies.
    EXPECT_EQ(app.MainFrame()->MainView()->Window(kWinTransaxial)->pCurve, &curves->curves[0]);
    EXPECT_EQ(app.MainFrame()->MainView()->Window(kWin2D)->pCurveSaved, &curves->curves[1]);
    // A QPointer turns null when its object is deleted, so it shows that ExitInstance destroyed
    // the frame and did not merely forget it.
    QPointer<CMainFrame> frame = app.MainFrame();
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(app.Document(), nullptr);
}

// The main window is shown and painted before the dataset on the command line is taken up: the
// extension warning, the first thing that dataset brings, finds the window painted.
TEST(TarvelApp, TheWindowIsPaintedBeforeTheCommandLineDatasetIsOpened) {
    // Watches paint events of the whole application. A child's paint counts as well, because
    // window() leads from any widget to its top-level window.
    struct FramePaints : QObject {
        bool painted = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Paint && widget &&
                qobject_cast<CMainFrame*>(widget->window()))
                painted = true;
            // False lets the event go on to its receiver; true would swallow the paint.
            return false;
        }
    } paints;
    struct WatchingUser : ScriptedUser {
        const FramePaints* paints = nullptr;
        bool paintedAtTheWarning = false;
        int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                       uint32_t type) override {
            // Noted before the scripted answer is given, so it holds the state at the moment the
            // warning comes up.
            paintedAtTheWarning = paints->painted;
            return ScriptedUser::MessageBox(owner, text, caption, type);
        }
    } user;
    user.paints = &paints;
    user.AnswerMessageBox(IDOK);
    // The filter goes on the application because the frame does not exist yet, and comes off after
    // the start because the watcher is a local object.
    qApp->installEventFilter(&paints);
    CountingApp app;
    ASSERT_TRUE(app.InitInstance(Args({"/tmp/scan0001.tiff"})));
    qApp->removeEventFilter(&paints);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_TRUE(user.paintedAtTheWarning);
    EXPECT_EQ(app.ExitInstance(), 0);
}

// The same order with a series that opens: no file of the series has been read when the main
// window first paints (the command line's parser only opens the named file to see that it is
// one), and the load's progress window stands over the shown window. The kernel queues an
// inotify event at each read of a watched folder's files, so the queue, looked at from the first
// paint, holds whatever was read before it.
TEST(TarvelApp, NoSliceIsReadBeforeTheWindowIsPaintedAndTheLoadShowsOnIt) {
    tq::test::TempDir dir;
    const std::vector<std::string> paths = WriteSeriesOpenedIn3D(dir.file("data"), 64, 48, 24);
    // Non-blocking, so reading an empty queue fails at once and ends the draining loop instead of
    // hanging the test.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Added after the series is written and limited to reads, so creating the files leaves no
    // events behind.
    ASSERT_GE(inotify_add_watch(watch, dir.file("data").c_str(), IN_ACCESS), 0);
    // Reads of the image files since the last call.
    const auto slicesTouched = [watch] {
        int touched = 0;
        // Events are read in place through a cast pointer, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[65536];
        for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                // One read can return several events of different lengths. Each is a fixed header
                // followed by len bytes of zero-padded name, so with a 16-byte header and a len of
                // 16 the next event starts 32 bytes on. An event without a name has len 0 and is
                // not counted.
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name).ends_with(".bmp")) ++touched;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return touched;
    };
    struct Watcher : QObject {
        std::function<int()> slicesTouched;
        QPointer<CMainFrame> frame;
        // -1 means that no paint has been seen yet, which keeps a missing paint apart from a paint
        // before which nothing was read.
        int touchedAtFirstPaint = -1;
        bool progressOverTheShownFrame = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() != QEvent::Paint || widget == nullptr) return false;
            auto* shown = qobject_cast<CMainFrame*>(widget->window());
            // Only the frame's first paint is taken. Counting here also empties the queue, so the
            // later count covers just the reads made after that paint.
            if (shown != nullptr && touchedAtFirstPaint < 0) {
                frame = shown;
                touchedAtFirstPaint = slicesTouched();
            }
            // The progress window counts only if its native window has the visible frame's as
            // transient parent. The handle is checked first because a widget has none until its
            // native window is created.
            auto* progress = qobject_cast<CSimProgDlg*>(widget->window());
            if (progress != nullptr && progress->windowTitle().startsWith(" Load image") && frame &&
                frame->isVisible() && progress->windowHandle() &&
                progress->windowHandle()->transientParent() == frame->windowHandle())
                progressOverTheShownFrame = true;
            return false;
        }
    } watcher;
    watcher.slicesTouched = slicesTouched;
    ScriptedUser user;
    qApp->installEventFilter(&watcher);
    QuietApp app;
    // Kept in a variable and asserted only after the filter is removed and the watch closed, since
    // a failing ASSERT leaves the test at once.
    const bool started = app.InitInstance(Args({QString::fromStdString(paths[0])}));
    qApp->removeEventFilter(&watcher);
    const int touchedAfter = slicesTouched();
    close(watch);
    ASSERT_TRUE(started);
    EXPECT_EQ(watcher.touchedAtFirstPaint, 0);
    EXPECT_GT(touchedAfter, 0);  // the series was read, after the paint
    ASSERT_EQ(app.Document()->iViewMode, kView3D);
    EXPECT_EQ(app.Document()->nVolSlicesTotal, 24);
    EXPECT_TRUE(watcher.progressOverTheShownFrame);
    EXPECT_TRUE(user.shown().empty());
    EXPECT_EQ(app.ExitInstance(), 0);
}

// Both applications share the stored settings. The first one is destroyed at the end of its block,
// and the second then finds the launch recorded and shows no page.
TEST(TarvelApp, WelcomePageOncePerVersionAndIconStartsMinimised) {
    WriteRegString("Tarvel", "LastLaunch", nullptr, nullptr);
    {
        CountingApp first;
        ASSERT_TRUE(first.InitInstance(Args({"/Icon"})));
        EXPECT_EQ(first.welcomes, 1);
        EXPECT_TRUE(first.MainFrame()->isMinimized());
    }
    CountingApp second;
    ASSERT_TRUE(second.InitInstance(Args({})));
    EXPECT_EQ(second.welcomes, 0);
    EXPECT_FALSE(second.MainFrame()->isMinimized());
}

TEST(TarvelApp, UserClosingTheFrameLeavesNothingDangling) {
    CountingApp app;
    ASSERT_TRUE(app.InitInstance(Args({})));
    app.MainFrame()->close();
    // The frame's deletion may still be pending after close(), so the pump runs before the pointer
    // is checked.
    PumpPendingMessages();
    EXPECT_EQ(app.MainFrame(), nullptr);
    EXPECT_EQ(app.ExitInstance(), 0);
}

// The expected texts come from the same version information the program carries, so a new version
// needs no change here.
TEST(AboutBox, ShowsVersionProductAndHomeFolder) {
    FileVersionInfo info{};
    ASSERT_EQ(GetVersionInfo(&info, nullptr, 4), 1);
    CAboutDlg dialog("/opt/tarvel/tarvel");
    EXPECT_EQ(dialog.windowTitle(), " About Tarvel");
    EXPECT_EQ(dialog.objectName(), "100");
    const auto text = [&](const char* id) { return dialog.findChild<QLabel*>(id)->text(); };
    EXPECT_EQ(text("1027"), QString::fromLatin1(info.versionText) + " 64-bit");
    EXPECT_EQ(text("1030"), QString::fromLatin1(info.productName));
    EXPECT_EQ(text("1026"), QString::fromLatin1(info.legalNotice));
    EXPECT_EQ(text("1031"), "Home dir.: /opt/tarvel/tarvel");
    EXPECT_EQ(dialog.findChild<QLabel*>("1030")->font().family(), "System");
    // An empty path leaves the label empty, without the "Home dir.:" prefix.
    EXPECT_EQ(CAboutDlg("").findChild<QLabel*>("1031")->text(), "");
    if (qEnvironmentVariableIsSet("TARVEL_SCREENSHOTS")) {
        dialog.show();
        dialog.grab().save(qEnvironmentVariable("TARVEL_SCREENSHOTS") + "/about.png");
    }
}

TEST(AboutBox, TheHelpMenuRunsItThroughTheSeam) {
    CountingApp app;
    ASSERT_TRUE(app.InitInstance(Args({})));
    // Set after the start and before the command, so the box has to take the path from the
    // document when it opens.
    app.Document()->strProgramPath = "/opt/tarvel/tarvel";
    // Created after the start, so its list holds only what the command brings up.
    ScriptedUser user;
    user.AnswerDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "100");
        EXPECT_EQ(dialog.findChild<QLabel*>("1031")->text(), "Home dir.: /opt/tarvel/tarvel");
        return 1;
    });
    EXPECT_TRUE(app.MainFrame()->RunCommand(CMainFrame::ID_APP_ABOUT));
    EXPECT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(app.MainFrame()->CommandAction(CMainFrame::ID_APP_ABOUT)->text(), "&About Tarvel...");
}

// Both kinds of pending work are checked because Qt's processEvents alone does not carry out
// deferred deletes.
TEST(PumpPendingMessages, RunsPostedEventsAndDeferredDeletes) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    PumpPendingMessages();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(doomed.isNull());
}

}  // namespace
