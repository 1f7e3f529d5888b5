// The frame's command set through the frame: three popups with every item at its place, the
// keys, engineering mode's "Advanced" popup, the rotate and shift commands reaching the view and
// the registration panels, and commands that only run while their update enables them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/engine/ImageWindowModel.h"
#include "platform/dialog_codes.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "shell/AnimationTarget.h"
#include "shell/CTarvelView.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace tq::test {
namespace {

// These tests read the frame's menus and shortcuts and run its commands through RunCommand, which
// returns false when a command is not enabled. Items turns a menu into strings, with a submenu as
// its title, a separator as "-" and any other entry as its object name, the decimal command id, so
// that content and order are compared at once. The effects of a command are read from the
// document, the fixture's call log, the scripted user's boxes or an event filter on the main view.
QStringList Items(const QList<QAction*>& actions) {
    QStringList ids;
    for (QAction* action : actions)
        ids << (action->menu()          ? action->menu()->title()
                : action->isSeparator() ? "-"
                                        : action->objectName());
    return ids;
}

// The match is exact, ampersand included, so "&View" is found and "View" is not. The result is
// null when no entry matches.
QMenu* Popup(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

// Entries without a menu are skipped before their title is read, since menu() is null for plain
// items and separators.
QMenu* SubMenu(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->menu() && action->menu()->title() == title) return action->menu();
    return nullptr;
}

TEST(FrameCommandSet, ThreePopupsWithEveryItemAtItsPlace) {
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    QMenuBar* bar = frame.menuBar();
    EXPECT_EQ(Items(bar->actions()), (QStringList{"&Actions", "&View", "&Options"}));
    QMenu* actions = Popup(bar, "&Actions");
    // Asserted because the next line dereferences the popup.
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(Items(actions->actions()),
              (QStringList{"32799", "32853", "32928", "57601", "32931", "32826", "32935", "32905",
                           "32907", "32937", "32933", "Save ...", "-", "57665"}));
    EXPECT_EQ(Items(SubMenu(actions, "Save ...")->actions()),
              (QStringList{"32810", "32802", "32806", "32857", "32804", "32808", "32855",
                           "32896"}));
    QMenu* view = Popup(bar, "&View");
    EXPECT_EQ(Items(SubMenu(view, "Rotate/Shift Operations ...")->actions()),
              (QStringList{"32865", "32866", "32944", "32867", "32869", "32938", "32939", "32914",
                           "32916", "32900", "32911", "32912", "32913"}));
    QMenu* options = Popup(bar, "&Options");
    EXPECT_EQ(Items(options->actions()),
              (QStringList{"32795", "32797", "32927", "32934", "32883", "Change image unit to ...",
                           "-", "57667", "57664"}));
    EXPECT_EQ(Items(SubMenu(options, "Change image unit to ...")->actions()),
              (QStringList{"32819", "32821", "32823"}));

    // Item texts carry their key after a tab; the prompt's two halves are the status tip and
    // the tooltip.
    const QAction* turn = frame.CommandAction(CMainFrame::ID_ROTATE_RIGHT_10);
    EXPECT_EQ(turn->text(), "Rotate Right(10x)\tCtrl+Shift+Right");
    EXPECT_EQ(turn->statusTip(), "Rotate the (highlighted) view to right by 10 rotation step");
    EXPECT_EQ(turn->toolTip(), "Rotate the (highlighted) view to right by 10 rotation step");
    EXPECT_EQ(frame.CommandAction(CMainFrame::ID_SHOW_CORONAL)->statusTip(),
              "Show/Hide coronal(X-Z) view ");
    EXPECT_EQ(frame.CommandAction(CMainFrame::ID_PREF_LOADING)->toolTip(),
              "Preferences at Loading");
}

TEST(FrameCommandSet, KeysOfTheAcceleratorTable) {
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    QList<QKeySequence> keys;
    // findChildren searches all descendants, so shortcuts owned by the frame's child widgets are
    // collected too.
    for (const QShortcut* shortcut : frame.findChildren<QShortcut*>()) {
        // A shortcut with an empty key sequence could never fire.
        EXPECT_FALSE(shortcut->key().isEmpty());
        keys << shortcut->key();
    }
    for (const QKeySequence& bound :
         {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus),
          QKeySequence(Qt::KeypadModifier | Qt::Key_Minus),
          QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk), QKeySequence(Qt::Key_Equal),
          QKeySequence(Qt::CTRL | Qt::Key_9),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_E),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right), QKeySequence(Qt::SHIFT | Qt::Key_Down),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), QKeySequence(Qt::Key_F1),
          QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Tab)})
        EXPECT_TRUE(keys.contains(bound)) << bound.toString().toStdString();
    // Keys of commands nothing handles stay with the focused widget.
    for (const QKeySequence& free :
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::SHIFT | Qt::Key_PageUp),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up), QKeySequence(Qt::Key_F6)})
        EXPECT_FALSE(keys.contains(free)) << free.toString().toStdString();
}

// The question comes first and the switch follows only on OK: Cancel leaves the mode at 0 and the
// bar at three popups. Each answer is queued right before its command, because the box is answered
// while RunCommand is still executing.
TEST(FrameCommandSet, EngineeringModeBringsOneAdvancedPopupBeforeOptions) {
    ScriptedUser user;
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    user.AnswerMessageBox(IDCANCEL);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ENGINEERING_MODE));
    EXPECT_EQ(doc.bEngineeringMode, 0);
    EXPECT_EQ(frame.menuBar()->actions().size(), 3);

    user.AnswerMessageBox(IDOK);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ENGINEERING_MODE));
    EXPECT_EQ(doc.bEngineeringMode, 1);
    EXPECT_EQ(Items(frame.menuBar()->actions()),
              (QStringList{"&Actions", "&View", "Advanced", "&Options"}));
    EXPECT_EQ(Items(Popup(frame.menuBar(), "Advanced")->actions()),
              (QStringList{"32873", "32881", "32897", "32877", "32899", "32902", "32901"}));
    // Inserting it again changes nothing.
    EXPECT_EQ(frame.FrameMenuBar().ModifyPopupByText("Advanced", false, kAdvancedMenu, 1), 0);
    // Positions count from 0: &Actions is 0, &View is 1 and Advanced is 2. A text that is not in
    // the bar gives -1.
    EXPECT_EQ(frame.FrameMenuBar().FindItemByText("Advanced"), 2);
    EXPECT_EQ(frame.FrameMenuBar().FindItemByText("Nothing"), -1);

    user.AnswerMessageBox(IDOK);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ENGINEERING_MODE));
    EXPECT_EQ(doc.bEngineeringMode, 0);
    EXPECT_EQ(Items(frame.menuBar()->actions()), (QStringList{"&Actions", "&View", "&Options"}));
    // The cancelled box counts as well, so index 0 is the refused switch on and index 2 the switch
    // off.
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[0].text,
              "Engineering mode is being switched ON\nTo switch it off, press CTL SHIFT ALT E again");
    EXPECT_EQ(user.shown()[2].text, "Engineering mode is being switched OFF\nTo switch it back on, "
                                    "press CTL SHIFT ALT E again");
    EXPECT_EQ(user.shown()[2].caption, "Tarvel");
}

TEST(FrameCommandSet, AdvancedNoticesAndThermalShift) {
    ScriptedUser user;
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    // Both notices appear with engineering mode still off, unlike thermal shift below, which is
    // refused in that state.
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_OTHER_DATA_FORMAT));
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_TEST_ONLY));
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].text, "Sorry! This function is not yet implemented!");
    EXPECT_EQ(user.shown()[1].text, "No test function available!");
    EXPECT_EQ(user.shown()[1].caption, "Attention!");

    // Thermal shift toggles only in engineering mode.
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_THERMAL_SHIFT));
    // Setting the field directly avoids the question the command would ask, so no further answer
    // has to be queued.
    doc.bEngineeringMode = 1;
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_THERMAL_SHIFT));
    EXPECT_EQ(doc.bApplyThermalShift, 1);
    CommandState state;
    ASSERT_TRUE(frame.UpdateCommand(CMainFrame::ID_THERMAL_SHIFT, state));
    EXPECT_TRUE(state.checked);
}

// Catches the rotate message on its way to the main view.
class RotateCatcher : public QObject {
public:
    // Each entry is the signed low half of wParam, which carries the turn, followed by lParam,
    // which tells the windows apart.
    std::vector<std::pair<int32_t, int64_t>> turns;
    // Returning true consumes the rotate message, so the view never turns; returning false lets
    // other events through. The event type must be checked before the cast, because only then is
    // the event known to be a RegisteredMessageEvent.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != RegisteredMessageEvent::EventType()) return false;
        auto* message = static_cast<RegisteredMessageEvent*>(event);
        if (message->id != msgRotateImageView) return false;
        turns.emplace_back(Low32(message->wParam), int64_t(message->lParam));
        return true;
    }
};

// The turn sent is the step in thousandths times the count, negative to the right: 0.5 becomes
// 500, and ten of them to the right give -5000. With sagittal highlighted the turn is still -5000,
// as the step is the transaxial one, and just lParam changes from 0 to 200. One step to the left
// gives 500. In 2D a step of 2.0 gives -2000 with lParam 0.
TEST(FrameCommandSet, RotateSendsTheStepOfTheHighlightedWindow) {
    CTarvelDoc doc;
    CMainFrame frame(&doc);
    RotateCatcher catcher;
    frame.MainView()->installEventFilter(&catcher);
    CTarvelView& view = *frame.MainView();
    ImageWindowModel& transaxial = *view.ImageWindow(ImageWindowId::Transaxial);
    ImageWindowModel& sagittal = *view.ImageWindow(ImageWindowId::Sagittal);
    // Mode and volume are set before the first run, so its refusal comes from the missing
    // highlight alone. That run sends no message, and turns starts with the second one.
    doc.iViewMode = kView3D;
    doc.bVolumeLoaded = 1;
    transaxial.fMaxRotationStep = 0.5f;
    sagittal.fMaxRotationStep = 3.0f;  // every 3D window turns by the transaxial step

    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_ROTATE_RIGHT_10));  // nothing highlighted
    transaxial.bHighlighted = 1;
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ROTATE_RIGHT_10));
    transaxial.bHighlighted = 0;
    sagittal.bHighlighted = 1;
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ROTATE_RIGHT_10));
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ROTATE_LEFT_1));
    // A step of 0.0004 is 0.4 thousandths and becomes 0 before it is multiplied by ten;
    // multiplying first would give 4. The message is sent even for a turn of 0.
    transaxial.fMaxRotationStep = 0.0004f;
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ROTATE_LEFT_10));
    // In 2D the 2D window's step, whatever is highlighted.
    doc.iViewMode = kView2D;
    view.ImageWindow(ImageWindowId::TwoD)->fMaxRotationStep = 2.0f;
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_ROTATE_RIGHT_1));
    EXPECT_EQ(catcher.turns, (std::vector<std::pair<int32_t, int64_t>>{
                                 {-5000, 0}, {-5000, 200}, {500, 200}, {0, 200}, {-2000, 0}}));
}

TEST(FrameCommandSet, ShiftPressesThePanelsButtonOfTheHighlightedWindow) {
    FrameFixture f;
    ImageWindowModel transaxial, coronal, sagittal;
    // The models are registered before Make() builds the frame, and the shift command finds the
    // highlighted window among them.
    f.view.windows = {{ImageWindowId::Transaxial, &transaxial},
                      {ImageWindowId::Coronal, &coronal},
                      {ImageWindowId::Sagittal, &sagittal}};
    CMainFrame& frame = f.Make();
    // Mode 5 is 3D registration, and mode 4 further down is 2D registration; the mode decides
    // which panel receives the shift.
    f.doc.iViewMode = 5;
    sagittal.bHighlighted = 1;
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_SHIFT_LEFT));  // the bar is hidden
    frame.ShowControlBar(ControlBar::Registration3D, true);
    // Dropped so that calls made while showing the bar cannot mix with the button presses compared
    // below.
    f.log.clear();
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_SHIFT_LEFT));
    sagittal.bHighlighted = 0;
    coronal.bHighlighted = 1;
    // The highlighted window picks the axis: left in the sagittal view presses OnShiftZDown, and
    // up in the coronal view presses OnShiftZUp.
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_SHIFT_UP));
    // A running registration blocks the shift, so the third command adds nothing to the log.
    f.registration3D.running = 1;
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_SHIFT_UP));
    EXPECT_EQ(f.log, (CallLog{"OnShiftZDown()", "OnShiftZUp()"}));

    f.doc.iViewMode = 4;
    frame.ShowControlBar(ControlBar::Registration2D, true);
    f.log.clear();
    // registration3D.running is still 1 here, so a busy 3D panel does not block a shift in the 2D
    // panel.
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_SHIFT_DOWN));
    EXPECT_EQ(f.log, (CallLog{"OnShiftDown()"}));
    // In 2D viewing Shift+arrow keys do nothing.
    f.doc.iViewMode = kView2D;
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_SHIFT_DOWN));
}

// Every image shows: the animation runs until something stops it.
class EndlessAnimation : public AnimationTarget {
public:
    // The result 1 reports the image as shown whatever image is asked for, so the animation never
    // meets a reason to end by itself.
    int UpdateImageAndTitle(int, int, int, int, int, int) override { return 1; }
    void AnimationStep(int, int, int, int) override {}
};

TEST(FrameCommandSet, OpeningOptionsStopsTheAnimationTheToolbarsIdleUpdatesNever) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    EndlessAnimation endless;
    frame.SetAnimationTarget(&endless);
    MakeSeries(f.doc);
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_ANIMATION_REVERSE));  // TAB without a timer
    frame.StartAnimation();
    ASSERT_NE(frame.AnimationTimer(), 0);
    // Half a second of real event processing gives the toolbars' idle updates time to run; the
    // timer has to survive them.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_NE(frame.AnimationTimer(), 0);
    // Cleared so that the single 100 expected below can only come from stopping the animation.
    f.sleeps.clear();
    // Emitting the signal by hand runs what opening the popup would run, without putting a menu on
    // the screen.
    emit Popup(frame.menuBar(), "&Options")->aboutToShow();
    EXPECT_EQ(frame.AnimationTimer(), 0);
    EXPECT_EQ(f.sleeps, std::vector<int>{100});
}

TEST(FrameCommandSet, SingleVoiAndViewToggles) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    // The series leaves the document in 2D viewing, which the refused coronal toggle below relies
    // on.
    MakeSeries(f.doc);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_SINGLE_VOI));
    EXPECT_EQ(f.doc.bShowVoi, 1);
    EXPECT_EQ(f.log, (CallLog{"ApplyDisplayOptions()", "ShowRoiStatus(0)"}));
    CommandState state;
    ASSERT_TRUE(frame.UpdateCommand(CMainFrame::ID_SINGLE_VOI, state));
    EXPECT_TRUE(state.checked);
    // The coronal view does not toggle in 2D viewing.
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_SHOW_CORONAL));

    // In 3D registration the panel redraws its views and the view lays its windows out.
    f.doc.iViewMode = 5;
    // Starting from 1 makes the first run hide the view and the second show it again.
    f.doc.bShowCoronal = 1;
    f.log.clear();
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_SHOW_CORONAL));
    EXPECT_EQ(f.doc.bShowCoronal, 0);
    EXPECT_TRUE(frame.RunCommand(CMainFrame::ID_SHOW_CORONAL));
    EXPECT_EQ(f.doc.bShowCoronal, 1);
    // Hiding logs UpdateViews and showing logs RetrieveViews, with an empty first argument. Each
    // is followed by LayoutWindows, so the windows are laid out after the panel has done its part.
    EXPECT_EQ(f.log, (CallLog{"UpdateViews(4, -1, 0, 1, 1)", "LayoutWindows(0)",
                              "RetrieveViews(, 0, 0, 0, 0, 0, 1)", "LayoutWindows(0)"}));
}

TEST(FrameCommandSet, SortingATifWithoutPartStampOnlyHidesTheSortingBar) {
    FrameFixture f;
    CMainFrame& frame = f.Make();
    f.doc.iViewMode = kView2D;
    f.doc.strFilePath = "/data/scan_0000.tif";
    f.doc.bShowVoi = 1;
    frame.ShowControlBar(ControlBar::ImageBasedSorting, true);
    frame.ShowControlBar(ControlBar::MultipleVoi, true);
    EXPECT_FALSE(frame.RunCommand(CMainFrame::ID_IMAGE_BASED_SORTING));  // disabled
    // The handler is called directly because RunCommand has just refused the disabled command;
    // this reaches the handler's own check of the file.
    frame.OnImageBasedSorting();
    EXPECT_EQ(f.doc.bShowVoi, 0);
    EXPECT_FALSE(frame.IsBarVisible(ControlBar::ImageBasedSorting));
    // The VOI display is switched off, yet the multiple VOI bar stays, unlike in clearing the
    // windows, where both go.
    EXPECT_TRUE(frame.IsBarVisible(ControlBar::MultipleVoi));
    EXPECT_EQ(f.log, CallLog{"ApplyDisplayOptions()"});
}

}  // namespace
}  // namespace tq::test
