/*
 * Checks the progress window of a long operation: its controls, its stop flag, its place on the
 * screen and the progress it mirrors on a taskbar button. Operation goes through the usual order
 * of Create, AttachTaskbar, PlaceWindow and show, and its destruction ends the taskbar progress,
 * which is why several tests put it in an inner block and read the recorded calls afterwards. Stop
 * or Esc sets the cancelled flag, and the operation learns of it from the result of PumpMessages,
 * which also delivers waiting events. The taskbar object is kept in the frame, so operations on
 * one frame share it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "platform/qt/RegisteredMessageMap.h"
#include "tests/support/RecordingTaskbar.h"
#include "tests/support/ScriptedUser.h"

using testing::ElementsAre;

namespace {

// The main frame's part: the window whose taskbar button shows the progress.
class Frame : public QWidget, public TaskbarOwner {
public:
    QWidget* TaskbarWindow() override { return this; }
};

// A progress window as a long operation sets it up: created, attached, placed and shown.
struct Operation {
    // With a null frame there is no taskbar button to drive; tests that look only at the window
    // itself use it that way.
    explicit Operation(Frame* frame, QWidget* parent = nullptr) {
        dlg.Create(CSimProgDlg::IDD, parent);
        dlg.AttachTaskbar(frame, true);
        dlg.PlaceWindow(0);
        dlg.show();
    }
    CSimProgDlg dlg;
};

}  // namespace

TEST(ProgressWindow, UncreatedWindowIsSilent) {
    RecordingTaskbar taskbar;
    Frame frame;
    CSimProgDlg dlg;
    dlg.AttachTaskbar(&frame, false);
    // Whatever attaching recorded is dropped, so the empty list below speaks for the calls that
    // follow. Without Create there is no window, and even the Stop handler must leave the flag at
    // 0.
    taskbar.Clear();
    dlg.SetPos(50);
    dlg.OnBnClickedCancel();
    dlg.PlaceWindow(0);
    EXPECT_EQ(dlg.PumpMessages(), 0);
    EXPECT_EQ(dlg.cancelled.load(), 0);
    EXPECT_TRUE(taskbar.calls.empty());
    EXPECT_EQ(dlg.textEdit, nullptr);
}

TEST(ProgressWindow, TemplateTextsAndControls) {
    CSimProgDlg dlg;
    // A flag left over from an earlier operation would stop the new one at its first pump, so
    // Create has to clear it.
    dlg.cancelled = 1;
    ASSERT_TRUE(dlg.Create(CSimProgDlg::IDD, nullptr));
    // A second Create is refused while the window exists.
    EXPECT_FALSE(dlg.Create(CSimProgDlg::IDD, nullptr));
    EXPECT_EQ(dlg.cancelled.load(), 0);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), " Please wait ... ");
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1015"), dlg.textEdit);
    EXPECT_TRUE(dlg.textEdit->isReadOnly());
    EXPECT_EQ(dlg.findChild<QProgressBar*>("1030"), dlg.progressBar);
    EXPECT_EQ(dlg.progressBar->minimum(), 0);
    EXPECT_EQ(dlg.progressBar->maximum(), 100);
    EXPECT_EQ(dlg.findChild<QPushButton*>("2"), dlg.stopButton);
    EXPECT_EQ(dlg.stopButton->text(), "Stop");
    EXPECT_FALSE(dlg.stopButton->focusPolicy() & Qt::TabFocus);

    CSimProgDlg other;
    EXPECT_FALSE(other.Create(132, nullptr));
    EXPECT_FALSE(other.HasWindow());
}

TEST(ProgressWindow, StopCaptionOfTwoToFifteenCharacters) {
    // Both limits are included: 15 characters are taken and 16 are not. A caption outside the
    // range falls back to "Stop" and is not cut short.
    const std::pair<QString, QString> cases[] = {
        {"", "Stop"},
        {"X", "Stop"},
        {"Skip", "Skip"},
        {"Fifteen letters", "Fifteen letters"},
        {"Sixteen letters!", "Stop"},
    };
    for (const auto& [caption, shown] : cases) {
        CSimProgDlg dlg;
        // The caption, like hideBar in the next test, is set ahead of Create, which builds the
        // controls from it.
        dlg.stopCaption = caption;
        dlg.Create(CSimProgDlg::IDD, nullptr);
        EXPECT_EQ(dlg.stopButton->text(), shown) << caption.toStdString();
    }
}

TEST(ProgressWindow, HiddenBarForTextOnlyWindows) {
    CSimProgDlg dlg;
    dlg.hideBar = 1;
    dlg.Create(CSimProgDlg::IDD, nullptr);
    dlg.show();
    EXPECT_FALSE(dlg.progressBar->isVisible());
    EXPECT_TRUE(dlg.textEdit->isVisible());
}

TEST(ProgressWindow, StopAndEscRaiseTheFlagAndKeepTheWindowOpen) {
    for (bool useEsc : {false, true}) {
        Operation op(nullptr);
        op.dlg.textEdit->setText("Reading slice 3");
        EXPECT_EQ(op.dlg.PumpMessages(), 0);
        // Esc closes a plain QDialog. Here it must act like Stop: the flag goes up and the window
        // stays, since the operation still running is the one to take it down.
        if (useEsc)
            QTest::keyClick(&op.dlg, Qt::Key_Escape);
        else
            QTest::mouseClick(op.dlg.stopButton, Qt::LeftButton);
        EXPECT_EQ(op.dlg.PumpMessages(), 1) << useEsc;
        EXPECT_FALSE(op.dlg.stopButton->isEnabled());
        EXPECT_TRUE(op.dlg.isVisible());
    }
}

TEST(ProgressWindow, ConfirmedStopAsksUntilYes) {
    ScriptedUser user;
    // The answers are used up in this order: the click on Stop gets No and changes nothing, the
    // later Esc gets Yes and raises the flag.
    user.AnswerMessageBox(IDNO).AnswerMessageBox(IDYES);
    Operation op(nullptr);
    op.dlg.confirmStop = 1;

    QTest::mouseClick(op.dlg.stopButton, Qt::LeftButton);
    EXPECT_EQ(op.dlg.PumpMessages(), 0);
    EXPECT_TRUE(op.dlg.stopButton->isEnabled());

    QTest::keyClick(&op.dlg, Qt::Key_Escape);
    EXPECT_EQ(op.dlg.PumpMessages(), 1);
    EXPECT_FALSE(op.dlg.stopButton->isEnabled());

    // Once stopped, a further Esc asks nothing.
    QTest::keyClick(&op.dlg, Qt::Key_Escape);
    EXPECT_EQ(op.dlg.cancelled.load(), 1);

    // Two boxes for three requests: the last Esc came after the flag was up. A box shown for it
    // would be counted here.
    ASSERT_EQ(user.shown().size(), 2u);
    for (const auto& box : user.shown()) {
        EXPECT_EQ(box.caption, "Attention");
        EXPECT_EQ(box.text, "Do you really want to cancel?");
        // The second button, No, is the default, so a stray Enter lets the operation go on.
        EXPECT_EQ(box.type, MB_YESNO | MB_DEFBUTTON2);
    }
}

TEST(ProgressWindow, PositionClampsAndTaskbarFollowsOnlyZeroToHundred) {
    RecordingTaskbar taskbar;
    Frame frame;
    {
        Operation op(&frame);
        EXPECT_THAT(taskbar.Names(), ElementsAre("create", "state 2", "value 0/100"));
        taskbar.Clear();
        // 150 and -5 are clamped to 100 and 0 on the bar but are not passed to the taskbar, so
        // four positions yield two taskbar values.
        const std::pair<int32_t, int> cases[] = {{40, 40}, {150, 100}, {-5, 0}, {100, 100}};
        for (auto [n, bar] : cases) {
            op.dlg.SetPos(n);
            EXPECT_EQ(op.dlg.progressBar->value(), bar) << n;
        }
        EXPECT_THAT(taskbar.Names(), ElementsAre("value 40/100", "value 100/100"));
        for (const auto& call : taskbar.calls) EXPECT_EQ(call.window, &frame);
        taskbar.Clear();
    }
    // At 100 % the operation ended by itself: the frame flashes, its progress ends.
    EXPECT_THAT(taskbar.Names(), ElementsAre("flash", "state 0", "release"));
    EXPECT_EQ(taskbar.calls.front().window, &frame);
    EXPECT_EQ(frame.taskbarList, nullptr);
}

TEST(ProgressWindow, FlashOnlyPastTenPercentWithoutStop) {
    struct Case {
        int32_t pos;
        bool stop;
        bool flash;
    };
    // The limit is strict: 10 does not flash and 11 does, unless Stop was pressed.
    for (Case c : {Case{10, false, false}, Case{11, false, true}, Case{11, true, false}}) {
        RecordingTaskbar taskbar;
        Frame frame;
        {
            Operation op(&frame);
            op.dlg.SetPos(c.pos);
            if (c.stop) QTest::mouseClick(op.dlg.stopButton, Qt::LeftButton);
            // Clearing at the end of the block leaves just the calls made while the operation is
            // destroyed.
            taskbar.Clear();
        }
        std::vector<std::string> expected = {"state 0", "release"};
        if (c.flash) expected.insert(expected.begin(), "flash");
        EXPECT_EQ(taskbar.Names(), expected) << c.pos << " " << c.stop;
    }
}

TEST(ProgressWindow, FailedTaskbarCreationIsRetriedAtEveryPosition) {
    RecordingTaskbar taskbar;
    taskbar.failCreation = true;
    Frame frame;
    {
        // Attaching fails once and SetPos(20) fails again, while the bar moves regardless.
        // SetPos(30) then succeeds and first repeats the setup, state 2 and value 0, before its
        // own value; 20 never reaches the taskbar.
        Operation op(&frame);
        op.dlg.SetPos(20);
        EXPECT_EQ(op.dlg.progressBar->value(), 20);
        taskbar.failCreation = false;
        op.dlg.SetPos(30);
    }
    EXPECT_THAT(taskbar.Names(),
                ElementsAre("create failed", "create failed", "create", "state 2", "value 0/100",
                            "value 30/100", "flash", "state 0", "release"));
    EXPECT_FALSE(CSimProgDlg().AttachTaskbar(nullptr, true));
}

TEST(ProgressWindow, InnerOperationReleasesTheFrameObjectAndOuterMakesANewOne) {
    RecordingTaskbar taskbar;
    Frame frame;
    Operation outer(&frame);
    outer.dlg.SetPos(5);
    {
        Operation inner(&frame);  // shares the frame's object: no second creation
        inner.dlg.SetPos(50);
    }
    // The inner operation's end released the object the outer one was using and cleared the
    // frame's pointer. The outer one must notice this at its next position and set up a new
    // object, not use the old one.
    EXPECT_EQ(frame.taskbarList, nullptr);
    EXPECT_EQ(taskbar.liveLists, 0);
    taskbar.Clear();
    outer.dlg.SetPos(60);
    EXPECT_THAT(taskbar.Names(), ElementsAre("create", "state 2", "value 0/100", "value 60/100"));
}

TEST(ProgressWindow, PlacementAgainstTheParent) {
    QWidget parent;
    // The odd sizes make the halves inexact, so the centre is checked to the pixel: the parent's
    // middle and half the window's size are each rounded by their own integer division.
    parent.setGeometry(101, 203, 641, 481);
    parent.show();
    CSimProgDlg dlg;
    dlg.Create(CSimProgDlg::IDD, &parent);
    dlg.show();
    const QRect p = parent.frameGeometry();
    const int w = dlg.frameGeometry().width(), h = dlg.frameGeometry().height();
    const int right = p.x() + p.width(), bottom = p.y() + p.height();
    const QPoint centre((p.x() + right) / 2 - w / 2, (p.y() + bottom) / 2 - h / 2);
    // Corners run from the lower left through lower right and upper right to the upper left; 0 and
    // the unlisted 7 both mean the centre.
    const std::pair<int, QPoint> cases[] = {
        {1, {p.x(), bottom - h}},
        {2, {right - w, bottom - h}},
        {3, {right - w, p.y()}},
        {4, {p.x(), p.y()}},
        {0, centre},
        {7, centre},
    };
    for (const auto& [corner, topLeft] : cases) {
        dlg.PlaceWindow(corner);
        EXPECT_EQ(dlg.frameGeometry().topLeft(), topLeft) << corner;
        EXPECT_EQ(dlg.frameGeometry().size(), QSize(w, h));
    }
}

TEST(ProgressWindow, ParentClosedWhileThePumpRunsLeavesTheWindowToItsCaller) {
    auto* parent = new QWidget;
    parent->setGeometry(101, 203, 641, 481);
    parent->show();
    CSimProgDlg dlg;
    dlg.Create(CSimProgDlg::IDD, parent);
    dlg.show();
    ASSERT_NE(dlg.windowHandle(), nullptr);
    // The parent is tied to the window only as its transient parent. As an ordinary Qt child, the
    // dialog would be deleted along with the parent, although it lives on this stack.
    EXPECT_EQ(dlg.windowHandle()->transientParent(), parent->windowHandle());
    // The timer fires inside PumpMessages, so the parent disappears in the middle of the pump.
    QTimer::singleShot(0, [parent] { delete parent; });
    EXPECT_EQ(dlg.PumpMessages(), 0);
    // The object on the stack is still whole; placed against nothing, it stays where it is.
    const QPoint before = dlg.frameGeometry().topLeft();
    dlg.PlaceWindow(2);
    EXPECT_EQ(dlg.frameGeometry().topLeft(), before);
    EXPECT_TRUE(dlg.isVisible());
}

TEST(ProgressWindow, PlacementWithoutParent) {
    CSimProgDlg dlg;
    dlg.Create(CSimProgDlg::IDD, nullptr);
    dlg.move(17, 19);
    dlg.show();
    // A corner needs a parent to refer to, so the window stays at 17, 19, while 0 falls back to
    // the middle of the screen. The tolerance of 2 covers one pixel of rounding on each axis.
    dlg.PlaceWindow(3);
    EXPECT_EQ(dlg.frameGeometry().topLeft(), QPoint(17, 19));
    dlg.PlaceWindow(0);
    EXPECT_LE((dlg.frameGeometry().center() - dlg.screen()->availableGeometry().center())
                  .manhattanLength(),
              2);
}

TEST(ProgressWindow, PumpDeliversPendingMessages) {
    class Receiver : public QObject {
    public:
        // Registered messages are tried first, and other events go on to QObject's own handling.
        bool event(QEvent* e) override { return map.Dispatch(e) || QObject::event(e); }
        RegisteredMessageMap map;
    } receiver;
    std::vector<LPARAM> seen;
    uint32_t id = RegisterWindowMessageA("test_progress_pump");
    receiver.map.Add(id, [&](WPARAM, LPARAM l) {
        seen.push_back(l);
        return 0;
    });
    Operation op(nullptr);
    // Both messages wait in the queue until the pump runs. One call must deliver them in the order
    // posted, though the receiver has no connection to the progress window.
    PostRegisteredMessage(&receiver, id, 0, 1);
    PostRegisteredMessage(&receiver, id, 0, 2);
    EXPECT_EQ(op.dlg.PumpMessages(), 0);
    EXPECT_EQ(seen, (std::vector<LPARAM>{1, 2}));
}
