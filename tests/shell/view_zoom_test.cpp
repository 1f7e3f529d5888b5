/*
 * Exercises zooming and the hand mode of the main view through its three inputs: command numbers,
 * wheel events sent to an image window, and mouse calls made directly on the view. Zoom commands
 * change iZoomPercent and bFitToScreen in the document, and the update handlers derive the checked
 * and enabled states from them. The hand mode depends on the same state, since a drag starts only
 * when the content is larger than the view.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "shell/engine/hand_mode.h"
#include "shell/view_commands.h"
#include "tests/shell/view_fixture.h"

namespace {

void Wheel(QWidget* target, int delta) {
    const QPointF at(10, 10);
    // The movement is given as an angle delta, with an empty pixel delta. sendEvent delivers at
    // once, so the zoom can be checked right after the call.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

}  // namespace

TEST(MainViewZoom, CommandsFromTheTable) {
    ViewFixture f;
    f.LoadVolume();
    // 15 lies between two steps: zooming in goes up to 20 rather than adding a fixed amount.
    f.doc.iZoomPercent = 15;
    EXPECT_TRUE(RunViewCommand(f.view, 32777));
    EXPECT_EQ(f.doc.iZoomPercent, 20);
    EXPECT_EQ(f.doc.bFitToScreen, 0);
    RunViewCommand(f.view, 32778);
    RunViewCommand(f.view, 32778);
    // Two steps down from 20 cover 11 in all, so the steps are not of equal size at this end of
    // the range.
    EXPECT_EQ(f.doc.iZoomPercent, 9);
    RunViewCommand(f.view, 32780);
    EXPECT_EQ(f.doc.iZoomPercent, 100);
    CommandState actual;
    // At 100 percent the command is shown as checked and is disabled, as it would change nothing.
    UpdateViewCommand(f.view, 32780, actual);
    EXPECT_TRUE(actual.checked);
    EXPECT_FALSE(actual.enabled);
    // 1 percent is the lower end, so zooming out is no longer offered.
    f.doc.iZoomPercent = 1;
    CommandState out;
    UpdateViewCommand(f.view, 32778, out);
    EXPECT_FALSE(out.enabled);
    RunViewCommand(f.view, 32779);
    EXPECT_EQ(f.doc.bFitToScreen, 1);

    // Opening the View menu stops the animation through the navigate update handler.
    f.frame.log.clear();
    CommandState nav;
    UpdateViewCommand(f.view, 32893, nav);
    EXPECT_TRUE(nav.enabled);
    EXPECT_EQ(f.frame.log, std::vector<std::string>{"StopAnimation(100)"});
    RunViewCommand(f.view, 32893);
    EXPECT_NE(f.IndexOf("QuickNavigate(-1)"), -1);

    // The command has an update handler but no action, so running it reports false.
    EXPECT_FALSE(RunViewCommand(f.view, 32868));  // an update handler alone
}

TEST(MainViewZoom, TheWheelOverAnImageWindowZoomsTheView) {
    ViewFixture f;
    f.LoadVolume();
    f.doc.bFitToScreen = 0;
    f.doc.iZoomPercent = 100;
    // The wheel has to be used up by the zoom; if it also reached the scroll area, this position
    // would change.
    const int scrollBefore = f.view.ScrollPosition().y;
    // A negative delta zooms in, from 100 to 110, and a positive one zooms out again.
    Wheel(f.view.Window(kWinTransaxial), -120);
    EXPECT_EQ(f.doc.iZoomPercent, 110);
    Wheel(f.view.Window(kWinCoronal), 120);
    EXPECT_EQ(f.doc.iZoomPercent, 100);
    EXPECT_EQ(f.view.ScrollPosition().y, scrollBefore);
}

TEST(MainViewZoom, HandModeDrags) {
    ViewFixture f;
    f.LoadVolume();
    f.doc.bFitToScreen = 0;
    f.doc.iZoomPercent = 1000;
    // The layout has to be computed at the new zoom before scrolling, so that there is a range to
    // scroll in.
    f.view.LayoutWindows(0);
    f.view.ScrollTo({100, 100});

    // Automatic: a drag on the view scrolls and ends the hand mode.
    f.view.OnLButtonDown({300, 300});
    EXPECT_EQ(f.view.iHandMode, kHandAutoGrabbing);
    EXPECT_EQ(f.view.Window(kWinTransaxial)->bForwardMouse, 2);
    f.view.OnMouseMove({280, 290});
    // The content follows the hand, so the scroll position moves against the drag: the mouse goes
    // by (-20, -10) and the position from (100, 100) to (120, 110).
    EXPECT_EQ(f.view.ScrollPosition().x, 120);
    EXPECT_EQ(f.view.ScrollPosition().y, 110);
    f.view.OnLButtonUp({280, 290});
    EXPECT_EQ(f.view.iHandMode, kHandOff);

    // Manual: the open hand comes back after the drag.
    f.view.OnHandMode();
    EXPECT_EQ(f.view.iHandMode, kHandOpen);
    f.view.OnLButtonDown({300, 300});
    EXPECT_EQ(f.view.iHandMode, kHandGrabbing);
    f.view.OnLButtonUp({300, 300});
    EXPECT_EQ(f.view.iHandMode, kHandOpen);
    // A second call leaves the manual mode, so that the checks below start without a hand.
    f.view.OnHandMode();

    // "Disable automatic handmode" leaves a drag without a hand.
    f.doc.bNoAutoHandmode = 1;
    f.view.OnLButtonDown({300, 300});
    EXPECT_EQ(f.view.iHandMode, kHandOff);

    // With the content fitting, no drag starts.
    f.doc.bNoAutoHandmode = 0;
    f.view.OnFitToScreen();
    f.view.OnLButtonDown({300, 300});
    EXPECT_EQ(f.view.iHandMode, kHandOff);
    CommandState hand;
    // The command is disabled for the same reason: content that fits leaves nothing to drag.
    f.view.OnUpdateHandMode(hand);
    EXPECT_FALSE(hand.enabled);
}
