// The precise slider, the tracking tooltip and the wheel redirector, with wheel and mouse
// events sent to real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>

#include "display/CPreciseSlider.h"
#include "display/CTrackTooltip.h"
#include "display/CWheelAnywhere.h"

namespace {

// The receiving widget and the pointer position are separate arguments, so an event can go to one
// window while its global point lies over another. The local position is worked out from the
// global one, which keeps the two consistent. sendEvent delivers before it returns, so callers can
// check the result on the next line.
void Wheel(QWidget* target, int delta, QPoint global) {
    QWheelEvent e(target->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(),
                  QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

TEST(PreciseSlider, OnePositionPerWheelEventAndNothingAtTheEnds) {
    const struct {
        Qt::Orientation orientation;
        int start, delta, position;
        // The value expected from Scrolled: the new position times 65536, plus 0 for a positive
        // delta or 1 for a negative one; -1 stands for no signal. 40000 * 65536 is 2621440000, too
        // big for a signed 32-bit int, hence the int64_t.
        int64_t notice;
    } cases[] = {
        {Qt::Horizontal, 39999, 120, 40000, int64_t{40000} * 65536},
        {Qt::Horizontal, 5, 120, 6, 6 * 65536},
        {Qt::Vertical, 5, 120, 4, 4 * 65536},
        {Qt::Horizontal, 5, -120, 4, 4 * 65536 + 1},
        {Qt::Vertical, 5, -15, 6, 6 * 65536 + 1},
        {Qt::Horizontal, 10, 120, 10, -1},
        {Qt::Vertical, 0, 120, 0, -1},
    };
    for (const auto& c : cases) {
        CPreciseSlider slider(c.orientation);
        // The start of 39999 gets the range 0 to 40000, so one step lands exactly on the maximum.
        // The other cases use 0 to 10, where a start of 10 or 0 already sits at an end.
        slider.setRange(0, c.start > 10 ? c.start + 1 : 10);
        slider.setValue(c.start);
        std::vector<WPARAM> notices;
        QObject::connect(&slider, &CPreciseSlider::Scrolled,
                         [&](WPARAM value, CPreciseSlider* from) {
                             EXPECT_EQ(from, &slider);
                             notices.push_back(value);
                         });
        Wheel(&slider, c.delta, slider.mapToGlobal(QPoint(2, 2)));
        EXPECT_EQ(slider.value(), c.position);
        EXPECT_EQ(notices, c.notice < 0 ? std::vector<WPARAM>{}
                                        : std::vector<WPARAM>{static_cast<WPARAM>(c.notice)});
    }
}

TEST(TrackTooltip, TextIsCutAndTheFilterLivesWithTheTooltips) {
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    EXPECT_FALSE(CTrackTooltip::FilterInstalled());
    {
        // The inner block destroys both tooltips while the owner still exists, so the last check
        // sees the filter go with the tooltips and not with the window.
        CTrackTooltip first, second;
        ASSERT_TRUE(first.Create(&owner));
        EXPECT_TRUE(CTrackTooltip::FilterInstalled());
        ASSERT_TRUE(second.Create(&owner));
        first.SetText("ignored while inactive");
        EXPECT_STREQ(first.Text(), "");
        first.bActive = 1;
        first.SetText(std::string(600, 'v'));
        EXPECT_EQ(std::string(first.Text()), std::string(511, 'v'));
        EXPECT_TRUE(first.Window()->isVisible());
        EXPECT_FALSE(first.Window()->isActiveWindow());

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&owner, &leave);
        EXPECT_FALSE(first.Window()->isVisible());
        EXPECT_EQ(first.bActive, 0);
    }
    EXPECT_FALSE(CTrackTooltip::FilterInstalled());
}

TEST(TrackTooltip, LeaveWhileTheMouseIsGrabbedKeepsTheTooltip) {
    QWidget owner, grabber;
    owner.show();
    grabber.show();
    CTrackTooltip tip;
    tip.Create(&owner);
    tip.bActive = 1;
    tip.SetText("value 12");
    // The same Leave event is sent twice, and the grab held by another window is the one
    // difference between the two results.
    grabber.grabMouse();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&owner, &leave);
    EXPECT_TRUE(tip.Window()->isVisible());
    grabber.releaseMouse();
    QApplication::sendEvent(&owner, &leave);
    EXPECT_FALSE(tip.Window()->isVisible());
}

// Counts the wheel events that reach it.
class WheelCounter : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* e) override {
        ++wheels;
        e->accept();
    }
};

TEST(WheelAnywhere, WheelGoesToTheWindowUnderThePointer) {
    WheelCounter focused, under;
    focused.setGeometry(0, 0, 100, 100);
    under.setGeometry(300, 300, 100, 100);
    focused.show();
    under.show();
    const QPoint overUnder = under.mapToGlobal(QPoint(50, 50));
    // If another window covered this point, the redirector would have a different target and the
    // counts below would prove nothing.
    ASSERT_EQ(QApplication::widgetAt(overUnder), &under);
    CWheelAnywhere redirector;
    Wheel(&focused, 120, overUnder);
    EXPECT_EQ(focused.wheels, 1);  // not enabled: Qt's delivery stands
    ASSERT_TRUE(redirector.Enable(true));
    // Enabling twice must not deliver twice: under.wheels is exactly 1 after the next event.
    EXPECT_TRUE(redirector.Enable(true));
    Wheel(&focused, 120, overUnder);
    EXPECT_EQ(focused.wheels, 1);
    EXPECT_EQ(under.wheels, 1);
    Wheel(&focused, 120, QPoint(5000, 5000));  // over no window of Tarvel's: kept
    EXPECT_EQ(focused.wheels, 2);
    EXPECT_FALSE(redirector.Enable(false));
    Wheel(&focused, 120, overUnder);
    EXPECT_EQ(focused.wheels, 3);
}

}  // namespace
