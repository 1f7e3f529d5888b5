// The colour scale through the mouse as a person uses it, and the notices its owner receives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "core/window_messages.h"
#include "display/CColorScale.h"
#include "tests/display/message_receiver.h"

namespace {

using Notice = std::tuple<uint32_t, WPARAM, LPARAM>;

// A 272 x 30 scale: 256 pixels of bar from x = 8, so x - 8 is the value under the pointer.
class ColorScale : public testing::Test {
protected:
    ColorScale() {
        // Both notices are logged, so a test that expects an empty log also rules out the other
        // kind.
        owner.Log(msgUpdateColorscale);
        owner.Log(msgChangeColorscale);
        scale.setGeometry(0, 0, 272, 30);
        scale.pOwner = &owner;
        // The arguments are scheme, lower, upper, notify and gamma. Notify is 0 here, so the
        // set-up leaves no notice for the first Take to find.
        scale.SetScale(0, 0, 255, 0, 50);
        parent.show();
        Flush();
    }
    static void Flush() { QCoreApplication::processEvents(); }
    // Delivers what is still queued, then hands over the log and leaves it empty, so a call sees
    // just the notices since the one before.
    std::vector<Notice> Take() {
        Flush();
        return std::exchange(owner.log, {});
    }
    void Move(int x, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), scale.mapToGlobal(QPointF(x, 5)),
                      Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&scale, &e);
    }
    // The first move has no button down: it makes the marker under the pointer hot, and the press
    // then grabs the hot marker. Without it the press would have nothing to drag.
    void Drag(int from, int to) {
        Move(from);
        QTest::mousePress(&scale, Qt::LeftButton, {}, QPoint(from, 5));
        Move(to, Qt::LeftButton);
        QTest::mouseRelease(&scale, Qt::LeftButton, {}, QPoint(to, 5));
    }

    tq::test::MessageReceiver owner;
    QWidget parent;
    // Declared after its parent, so it is destroyed first and leaves the parent's child list. In
    // the other order the parent would delete a child that is not on the heap.
    CColorScale scale{&parent};
};

// Positions off the bar give the nearest value plus 1000: x = 7 gives 1000 + 0 and x = 265 gives
// 1000 + 255. The rows 3 to 30 count as on the bar, as 2 and 31 show with 1000 + 92.
TEST_F(ColorScale, PositionToValue) {
    const struct {
        int x, y, value;
    } cases[] = {{8, 5, 0},      {136, 5, 128},  {263, 5, 255}, {264, 5, 255}, {7, 5, 1000},
                 {265, 5, 1255}, {100, 2, 1092}, {100, 3, 92},  {100, 30, 92}, {100, 31, 1092}};
    for (const auto& c : cases)
        EXPECT_EQ(scale.PositionToValue(c.x, c.y), c.value) << c.x << "," << c.y;
    // A bar of one pixel (width 17 with the two margins) or none has no scale to divide by.
    for (const int w : {17, 16}) {
        scale.setGeometry(0, 0, w, 30);
        EXPECT_EQ(scale.PositionToValue(8, 5), 0) << w;
        // The remainder drops the 1000 that marks a position off the bar, so just the value itself
        // has to be 0.
        EXPECT_EQ(scale.PositionToValue(9, 5) % 1000, 0) << w;
    }
}

TEST_F(ColorScale, SetScaleKeepsOnlyAnOrderedWindow) {
    const struct {
        int scheme, lower, upper, result, expectLower, expectUpper;
        ColorScheme expectScheme;
    } cases[] = {
        {2, 20, 200, 1, 20, 200, 2}, {0, 200, 100, 0, 20, 200, 2}, {0, 100, 100, 1, 20, 200, 0},
        {-5, 30, 40, 1, 30, 40, 0},  {-2, 30, 40, 1, 0, 255, -2},  {4, -1, 40, 1, 0, 255, 4},
    };
    // The cases build on each other, since the scale keeps its state. A reversed window (200, 100)
    // is refused whole and scheme 2 stays; an empty one (100, 100) changes the scheme but keeps
    // 20..200. Scheme -5 ends up as 0, while -2 is kept and widens the window to 0..255.
    for (const auto& c : cases) {
        EXPECT_EQ(scale.SetScale(c.scheme, c.lower, c.upper, 0, 50), c.result);
        EXPECT_EQ(scale.iLower, c.expectLower);
        EXPECT_EQ(scale.iUpper, c.expectUpper);
        EXPECT_EQ(scale.dibBar.GetScheme(), c.expectScheme);
    }
    // With this flag set, scheme -2 takes the given window instead of 0..255.
    scale.bKeepWindowForOriginal = 1;
    scale.SetScale(-2, 30, 40, 0, 50);
    EXPECT_EQ(scale.iLower, 30);
    EXPECT_TRUE(Take().empty());
}

// The first parameter packs 2000 + 1000 * scheme + lower: scheme 20 with lower 10 gives 22010. The
// second is the upper value, to which scheme 20 adds gamma * 65536. A disabled scale reports the
// full window 0..255 and no gamma, though the scheme stays in the number.
TEST_F(ColorScale, NoticesCarrySchemeWindowAndGamma) {
    scale.SetScale(20, 10, 210, 1, 50);
    scale.SetScale(1, 0, 255, 1, 50);
    scale.bEnabled = 0;
    scale.SetScale(20, 10, 210, 1, 50);
    EXPECT_EQ(Take(), (std::vector<Notice>{{msgUpdateColorscale, 22010, 50 * 65536 + 210},
                                           {msgUpdateColorscale, 3000, 255},
                                           {msgUpdateColorscale, 22000, 255}}));
}

TEST_F(ColorScale, LowerDraggedOntoUpperStopsOneShort) {
    scale.SetScale(0, 50, 100, 0, 50);
    Drag(8 + 50, 8 + 100);
    // A single jump past the upper value is ignored, not clamped to 99.
    Drag(8 + 50, 8 + 150);
    EXPECT_EQ(scale.iLower, 50);  // the drag ended with the pointer on the upper value
    Move(8 + 50);
    QTest::mousePress(&scale, Qt::LeftButton, {}, QPoint(58, 5));
    // Value 99 is the last one below the upper marker, so this move counts and the next two change
    // nothing.
    Move(8 + 99, Qt::LeftButton);
    Move(8 + 100, Qt::LeftButton);
    Move(8 + 120, Qt::LeftButton);
    QTest::mouseRelease(&scale, Qt::LeftButton, {}, QPoint(128, 5));
    EXPECT_EQ(scale.iLower, 99);
    EXPECT_EQ(Take().size(), 1u);  // live notices: one for the one change
}

TEST_F(ColorScale, NegativeSchemeLocksTheMarkers) {
    scale.SetScale(-2, 0, 255, 0, 50);
    // The pointer starts at x = 8, right on the lower marker at value 0, so only the lock can keep
    // it from becoming hot.
    Drag(8, 8 + 60);
    EXPECT_EQ(scale.iLower, 0);
    EXPECT_EQ(scale.bLowerHot, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ColorScale, DoubleClickResetsAndNotifiesEvenWithoutLiveNotices) {
    scale.bLiveNotify = 0;
    scale.SetScale(0, 40, 200, 0, 50);
    Move(8 + 40);
    QTest::mouseDClick(&scale, Qt::LeftButton, {}, QPoint(48, 5));
    EXPECT_EQ(scale.iLower, 0);
    // Just the hot lower marker is reset: 2000 + 0 for scheme 0 and lower 0, with the upper value
    // still 200.
    EXPECT_EQ(Take(), (std::vector<Notice>{{msgUpdateColorscale, 2000, 200}}));
    Move(8 + 128);
    QTest::mouseDClick(&scale, Qt::LeftButton, {}, QPoint(136, 5));
    EXPECT_TRUE(Take().empty());  // no marker hot
}

TEST_F(ColorScale, LiveNotifyOffNotifiesOnceAtTheEndOfADrag) {
    scale.bLiveNotify = 0;
    scale.SetScale(0, 40, 200, 0, 50);
    Move(8 + 200);
    QTest::mousePress(&scale, Qt::LeftButton, {}, QPoint(208, 5));
    // Five moves take the upper marker from 190 down to 150. The log must hold just the final
    // state, 2000 + 40 and 150.
    for (int x = 190; x >= 150; x -= 10) Move(8 + x, Qt::LeftButton);
    QTest::mouseRelease(&scale, Qt::LeftButton, {}, QPoint(158, 5));
    EXPECT_EQ(scale.iUpper, 150);
    EXPECT_EQ(Take(), (std::vector<Notice>{{msgUpdateColorscale, 2040, 150}}));
}

TEST_F(ColorScale, RightClickAsksTheOwnerUnlessTheUpperMarkerIsHot) {
    scale.SetScale(0, 40, 200, 0, 50);
    Move(8 + 200);
    QTest::mouseClick(&scale, Qt::RightButton, {}, QPoint(208, 5));
    EXPECT_TRUE(Take().empty());
    Move(8 + 120);
    QTest::mouseClick(&scale, Qt::RightButton, {}, QPoint(128, 5));
    QTest::mouseClick(&scale, Qt::RightButton, Qt::ControlModifier, QPoint(128, 5));
    // Two right clicks away from the markers, one of them with Control, leave a single request.
    EXPECT_EQ(Take(), (std::vector<Notice>{{msgChangeColorscale, 1, 0}}));
}

TEST_F(ColorScale, WithoutOwnerTarvelsTopLevelWindowsHearTheUpdateAndNobodyTheAsk) {
    // The receiver is no longer the scale's owner, so what it logs now reaches it as a top-level
    // window.
    scale.pOwner = nullptr;
    scale.SetScale(0, 40, 200, 1, 50);
    Move(8 + 120);
    QTest::mouseClick(&scale, Qt::RightButton, {}, QPoint(128, 5));
    EXPECT_EQ(Take(), (std::vector<Notice>{{msgUpdateColorscale, 2040, 200}}));
}

TEST_F(ColorScale, MarkersInAGrab) {
    scale.SetScale(20, 64, 192, 0, 50);
    Move(8 + 64);  // the lower marker hot: green
    const QImage picture = scale.grab().toImage();
    // Integer division sets the exact pixels: 64 * 256 / 255 = 64 gives x = 72, and 192 * 256 /
    // 255 = 192 gives x = 200.
    const int lowerX = 8 + 64 * 256 / 255, upperX = 8 + 192 * 256 / 255;
    EXPECT_EQ(picture.pixelColor(lowerX, 5), QColor(0, 255, 0));
    EXPECT_EQ(picture.pixelColor(upperX, 5), QColor(255, 0, 0));
    // At gamma 50 the third marker stands midway between the others: value 128, x = 136.
    const int gammaX = 8 + (64 + 192) / 2 * 256 / 255;
    EXPECT_EQ(picture.pixelColor(gammaX, 5), QColor(0, 0, 128));
    // Column 2 lies in the 8-pixel margin left of the bar, where the plain button colour shows.
    EXPECT_EQ(picture.pixelColor(2, 5), scale.palette().color(QPalette::Button));
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        picture.save(QString(out) + "/color_scale.png");
}

}  // namespace
