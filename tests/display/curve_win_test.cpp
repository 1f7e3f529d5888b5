// The curve window through the mouse as a person uses it, the notices that reach its owner (or
// Tarvel's top-level windows), its mapping and hit test, and the picture it paints and saves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/CCurveWin.h"
#include "display/engine/CDib.h"
#include "display/gdi_text.h"
#include "platform/c_locale.h"
#include "tests/display/message_receiver.h"
#include "tests/support/temp_dir.h"

namespace {

using Notice = std::tuple<uint32_t, WPARAM, LPARAM>;

// Positions travel as millionths of a percent, so an edge at 22 % is 22000000. In a drag notice -1
// stands for the edge that did not move. A double-click sends both edges, the upper one negated:
// 80 % arrives as -80000000.
Notice MinMax(int32_t w, int32_t l) {
    return {msgCwUpdateMinmax, WParamOf(w), static_cast<LPARAM>(l)};
}

// y = x on 0..100 in `points` points.
CCurve Diagonal(int points) {
    // Needs at least two points, since the step divides by points - 1. With 101 points the step is
    // exactly 1, so point i lies at (i, i).
    CCurve c(points, "x", "y");
    for (int i = 0; i < points; ++i) c.x[i] = c.y[i] = 100.0f * i / (points - 1);
    return c;
}

// A 300 x 132 window: the plot runs from x 50 to 290 and from y 10 to 112, so with a y range of
// 0..100 one pixel is one unit, and x = 50 + 2.4 × percent.
class CurveWin : public testing::Test {
protected:
    explicit CurveWin(bool withOwner = true) {
        for (uint32_t id : {msgCwUpdateMinmax, msgCwUpdateHorzrule, msgCwAskHorzrule})
            owner.Log(id);
        win.setGeometry(0, 0, 300, 132);
        if (withOwner) win.pOwner = &owner;
        win.curveSet.curves.push_back(Diagonal(101));
        win.curveSet.bDirty = 1;
        owner.show();
        QCoreApplication::processEvents();
        win.Layout(300, 132);
    }
    // Notices are posted, so the event loop has to run before the log is complete. The log is
    // swapped for an empty one: each call returns what arrived since the last.
    std::vector<Notice> Take() {
        QCoreApplication::processEvents();
        return std::exchange(owner.log, {});
    }
    // By Qt's convention button is what caused the event and held is what is still down after it.
    // A left press therefore has the left button in both, while its release has NoButton in held.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, QPointF(at), win.mapToGlobal(QPointF(at)), button, held, mods);
        QApplication::sendEvent(&win, &e);
    }
    void Move(QPoint at, Qt::MouseButtons held = Qt::NoButton) {
        Mouse(QEvent::MouseMove, at, Qt::NoButton, held);
    }
    // Hovers first, so the window can find the edge or marker under the pointer before the press.
    // The way to the target is one jump with no positions between, which the tests of refused
    // moves depend on.
    void Drag(QPoint from, QPoint to) {
        Move(from);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Move(to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void DoubleClick(QPoint at) {
        Move(at);
        Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    }
    void RightClick(QPoint at) {
        Move(at);
        Mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    }
    QPoint Edge(int percent) const { return {win.EdgeX(percent), 60}; }
    // Five gates of 20 % with long labels, as the gating panel sets them.
    void SetGates() {
        // Marker i starts band i, which ends at the next marker or at 100: marker 3 sits at 60 and
        // its label begins with 60.0-80.0.
        win.SetMarkerCount(1, 5, 1, 1, 0);
        for (int i = 0; i < 5; ++i) {
            const float next = i == 4 ? 100.0f : 20.0f * (i + 1);
            const std::string label =
                FormatC("%.1f-%.1f. Mean: ????frm, missing: ????%%", 20.0f * i, next);
            win.SetMarker(20.0f * i, 0, i, label.c_str());
        }
    }

    // Declared before win, which takes its address when constructed. Members are destroyed in
    // reverse order, so owner also outlives the window that posts to it.
    tq::test::MessageReceiver owner;
    CCurveWin win{&owner};
};

TEST_F(CurveWin, FrameKeepsTheTickRangeAndMapsValuesToPixels) {
    const CurvePlotFrame& f = win.Frame();
    EXPECT_EQ(f.plot.left, 50);
    EXPECT_EQ(f.plot.bottom, 112);
    EXPECT_FLOAT_EQ(f.yMin, 0);
    EXPECT_FLOAT_EQ(f.yMax, 100);
    EXPECT_FLOAT_EQ(f.yScale, 1);
    // The bottom, 112, is exclusive, so value 0 lands on row 111 and value 100 a hundred rows up,
    // on 11. That leaves row 10 for values above the maximum.
    EXPECT_EQ(win.MapY(0), 111);
    EXPECT_EQ(win.MapY(100), 11);
    EXPECT_EQ(win.MapY(101), 10);  // above the maximum: the top edge
    EXPECT_EQ(win.MapX(0), 50);
    EXPECT_EQ(win.MapX(100), 289);
}

TEST_F(CurveWin, LogYPutsTheMinimumAboveTheBottomAndLargerValuesOnTheTop) {
    win.bLogY = 1;
    win.Layout(300, 132);
    EXPECT_EQ(win.MapY(0), 111);
    EXPECT_EQ(win.MapY(100), 11);
    EXPECT_EQ(win.MapY(1000), 10);
    EXPECT_TRUE(win.Frame().yTicks.empty());  // only the word "log"
}

TEST_F(CurveWin, SelectionEdgesDraggedAndResetPostToTheOwner) {
    const struct {
        const char* name;
        int action;  // 0 drag, 1 double-click
        // from is a percentage, toX a pixel column. Columns 10 and 299 lie outside the plot's 50
        // to 290, so the dragged edge has to stop at 0 or 100. Double-clicks ignore toX.
        int from, toX;
        std::vector<Notice> expect;
        int lower, upper;
    } cases[] = {
        {"lower edge to the left end", 0, 20, 10, {MinMax(0, -1)}, 0, 80},
        {"upper edge to the right end", 0, 80, 299, {MinMax(-1, 100000000)}, 20, 100},
        {"double-click, upper hot", 1, 80, 0, {MinMax(20000000, -100000000)}, 20, 100},
        {"double-click, lower hot", 1, 20, 0, {MinMax(0, -80000000)}, 0, 80},
        {"double-click, neither hot", 1, 50, 0, {}, 20, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win.SetSelection(1, 20, 80, 0);
        ASSERT_EQ(win.iSelLower, 20);
        ASSERT_EQ(win.iSelUpper, 80);
        if (c.action == 0)
            Drag(Edge(c.from), {c.toX, 60});
        else
            DoubleClick(Edge(c.from));
        EXPECT_EQ(Take(), c.expect);
        EXPECT_EQ(win.iSelLower, c.lower);
        EXPECT_EQ(win.iSelUpper, c.upper);
    }
}

// A move that would put one edge on or past the other is refused as a whole, not stopped at the
// limit: 80 dragged to 10 stays 80. Equality counts as crossing, while 22 against 20 is accepted.
// The single notice at the end proves that the three refused drags posted nothing.
TEST_F(CurveWin, EdgesCannotCross) {
    win.SetSelection(1, 20, 80, 0);
    Drag(Edge(80), Edge(10));
    EXPECT_EQ(win.iSelUpper, 80);  // the pointer jumped below the lower edge: not taken
    Drag(Edge(80), Edge(20));
    EXPECT_EQ(win.iSelUpper, 80);
    Drag(Edge(20), Edge(95));
    EXPECT_EQ(win.iSelLower, 20);
    Drag(Edge(80), Edge(22));
    EXPECT_EQ(win.iSelUpper, 22);
    EXPECT_EQ(Take(), (std::vector<Notice>{MinMax(-1, 22000000)}));
}

// Without bLiveNotify a whole drag yields one notice. With it each move posts the current value,
// and the release at an unchanged 60 adds none.
TEST_F(CurveWin, LiveNotifyPostsDuringTheDragAndNothingAtItsEnd) {
    win.bLiveNotify = 1;
    win.SetSelection(1, 20, 80, 0);
    Move(Edge(80));
    Mouse(QEvent::MouseButtonPress, Edge(80), Qt::LeftButton, Qt::LeftButton);
    Move(Edge(70), Qt::LeftButton);
    Move(Edge(60), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Edge(60), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Take(), (std::vector<Notice>{MinMax(-1, 70000000), MinMax(-1, 60000000)}));
}

TEST_F(CurveWin, SetSelectionWidensTheRangeAndNotifies) {
    // -50 lies below the data, so the range grows to -60..100, which is 160 units. The edges are
    // percentages of that: (-50 + 60) / 160 is 6.25 % and gives 6, (80 + 60) / 160 is 87.5 % and
    // gives 88. The notice carries -1 twice instead of positions.
    win.SetSelection(1, -50, 80, 1);
    EXPECT_TRUE(win.curveSet.bFixed);
    EXPECT_FLOAT_EQ(win.curveSet.fFixedRange[0], -60);
    EXPECT_FLOAT_EQ(win.curveSet.fFixedRange[1], 100);
    EXPECT_EQ(win.iSelLower, 6);
    EXPECT_EQ(win.iSelUpper, 88);
    EXPECT_EQ(Take(), (std::vector<Notice>{MinMax(-1, -1)}));
    win.SetSelection(1, 10, 300, 0);
    EXPECT_FLOAT_EQ(win.curveSet.fFixedRange[1], 310);
    win.SetSelection(1, 50, 40, 1);  // from above to: nothing more
    EXPECT_TRUE(win.bSelection);
    EXPECT_EQ(win.iSelUpper, 97);
    EXPECT_TRUE(Take().empty());
}

TEST_F(CurveWin, MarkerDragRewritesTheTwoBandsAndTellsTheOwner) {
    SetGates();
    const int y80 = win.MarkerLineY(80);
    // Ten rows down are ten units, so marker 4 goes from 80 to 70. It is the border between bands
    // 3 and 4: both ranges are rewritten, and the text behind them stays.
    Drag({150, y80}, {150, y80 + 10});
    EXPECT_FLOAT_EQ(win.fMarker[4], 70);
    EXPECT_EQ(win.strMarkerLabel[3], "60.0-70.0. Mean: ????frm, missing: ????%");
    EXPECT_EQ(win.strMarkerLabel[4], "70.0-100.0. Mean: ????frm, missing: ????%");
    EXPECT_EQ(Take(), (std::vector<Notice>{{msgCwUpdateHorzrule, 4, 0}}));
    // Short labels stay short; a move beyond the neighbour is not taken.
    win.strMarkerLabel[0] = "x";
    Drag({150, win.MarkerLineY(20)}, {150, win.MarkerLineY(50)});
    EXPECT_FLOAT_EQ(win.fMarker[1], 20);
    // Label 0 is the short one, and it settles the form for both bands. Each label is reduced to
    // its band's upper limit, 30.0 for 0 to 30 and 40.0 for 30 to 40, although label 1 was long
    // until now.
    Drag({150, win.MarkerLineY(20)}, {150, win.MarkerLineY(30)});
    EXPECT_FLOAT_EQ(win.fMarker[1], 30);
    EXPECT_EQ(win.strMarkerLabel[0], "30.0");
    EXPECT_EQ(win.strMarkerLabel[1], "40.0");
    Take();
}

// Index 0 is also what HitTest reports when no marker is near, so it cannot single out a marker to
// grab. The right click on marker 2 shows that questions do get through, which gives the empty log
// before it its meaning.
TEST_F(CurveWin, MarkerZeroIsNeverDraggedOrAsked) {
    SetGates();
    Drag({150, win.MarkerLineY(0) - 1}, {150, win.MarkerLineY(10)});
    RightClick({150, win.MarkerLineY(0) - 1});
    EXPECT_FLOAT_EQ(win.fMarker[0], 0);
    EXPECT_TRUE(Take().empty());
    RightClick({150, win.MarkerLineY(40)});
    EXPECT_EQ(Take(), (std::vector<Notice>{{msgCwAskHorzrule, 2, 0}}));
    // Ctrl held: no question.
    Move({150, win.MarkerLineY(40)});
    Mouse(QEvent::MouseButtonRelease, {150, win.MarkerLineY(40)}, Qt::RightButton, Qt::NoButton,
          Qt::ControlModifier);
    EXPECT_TRUE(Take().empty());
}

// TEST_F default-constructs its fixture, so leaving pOwner unset needs a class of its own.
class OwnerlessCurveWin : public CurveWin {
protected:
    OwnerlessCurveWin() : CurveWin(false) {}
};

// The receiver is still a visible top-level window here, just not the owner. The question reaches
// nobody, while the update for marker 2, moved from 40 to 45, lands in its log.
TEST_F(OwnerlessCurveWin, RightClickPostsNothingWhileAMarkerDragReachesTopLevelWindows) {
    SetGates();
    RightClick({150, win.MarkerLineY(40)});
    EXPECT_TRUE(Take().empty());
    Drag({150, win.MarkerLineY(40)}, {150, win.MarkerLineY(45)});
    EXPECT_EQ(Take(), (std::vector<Notice>{{msgCwUpdateHorzrule, 2, 0}}));
}

TEST_F(CurveWin, HitTestReadsOutTheNearestPointAndTheMarker) {
    win.curveSet.curves.push_back(Diagonal(101));
    for (int i = 0; i < 101; ++i) win.curveSet.curves[1].y[i] = 50;
    win.Layout(300, 132);
    std::string text;
    float y = 0;
    int32_t marker = -1;
    const struct {
        POINT at;
        // The result is the point's index plus one, 31 for point 30, which keeps 0 free for a
        // pointer outside the plot. It is negative when the column matches a point but no curve is
        // near: at height 90 the two curves are 60 and 40 units away.
        int result;
        const char* text;
    } cases[] = {
        {{win.MapX(30), win.MapY(30) + 1}, 31, "Point 30: (30.000000, 30.000000)"},
        {{win.MapX(30), win.MapY(50) + 1}, 31, "Point 30: (30.000000, 50.000000)"},
        {{win.MapX(30), win.MapY(90)}, -31, ""},
        {{20, 60}, 0, ""},  // outside the plot
    };
    for (const auto& c : cases) {
        text.clear();
        EXPECT_EQ(win.HitTest(c.at, &text, &y, 1, &marker, 1), c.result) << c.text;
        EXPECT_EQ(text, c.text);
    }
    // With the read-out switched off the result just says that the pointer is in the plot, and
    // marker 0 means that none was found. After SetGates the line at 60 gives index 3.
    EXPECT_EQ(win.HitTest({100, 60}, &text, &y, 0, &marker, 0), 1);
    EXPECT_EQ(marker, 0);
    SetGates();
    EXPECT_EQ(win.HitTest({100, win.MarkerLineY(60)}, nullptr, &y, 0, &marker, 0), 1);
    EXPECT_EQ(marker, 3);
}

TEST_F(CurveWin, TooltipReadsOutThePointOnceForAPositionSharedByAllCurveWindows) {
    SetGates();
    win.EnableTooltip();
    const QPoint atPoint(win.MapX(30), win.MapY(30) + 1);
    Move(atPoint);
    EXPECT_STREQ(win.tooltip.Text(), "Point 30: (30.000000, 30.000000)");
    // A second window under the same screen position: the position was seen, its tip stays.
    CCurveWin other;
    other.setGeometry(win.geometry());
    other.curveSet.curves.push_back(Diagonal(101));
    other.SetMarkerCount(1, 2, 1, 0, 0);
    other.EnableTooltip();
    other.Layout(300, 132);
    // Mouse sends to win alone, so the event is built here, with win's global position to make it
    // the same place on the screen. The second window still computes its read-out; just the tip is
    // withheld.
    QMouseEvent e(QEvent::MouseMove, QPointF(atPoint), win.mapToGlobal(QPointF(atPoint)),
                  Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&other, &e);
    EXPECT_EQ(other.strReadOut, "Point 30: (30.000000, 30.000000)");
    EXPECT_STREQ(other.tooltip.Text(), "");
    Move(atPoint + QPoint(0, 40));
    EXPECT_STREQ(win.tooltip.Text(), "");
}

TEST_F(CurveWin, EmptySetShowsItsTextAndSavesNoBitmap) {
    win.curveSet.curves.clear();
    tq::test::TempDir dir;
    const std::string path = dir.file("empty.bmp");
    EXPECT_EQ(win.SaveAsBitmap(path.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    const QImage shown = win.grab().toImage();
    EXPECT_TRUE(win.Frame().empty);
    bool grey = false;  // the grey text near the plot's top
    for (int y = 10; y < 30 && !grey; ++y)
        for (int x = 50; x < 290 && !grey; ++x)
            grey = shown.pixelColor(x, y) == QColor(0x80, 0x80, 0x80);
    EXPECT_TRUE(grey);
}

TEST_F(CurveWin, SavedBitmapEqualsThePaintedPicture) {
    // Curve 0 solid at y 30, curve 1 dashed at y 60: three points each, far apart.
    win.curveSet.curves.clear();
    for (float level : {30.0f, 60.0f}) {
        CCurve c(3, "x", "y");
        for (int i = 0; i < 3; ++i) {
            c.x[i] = 50.0f * i;
            c.y[i] = level;
        }
        win.curveSet.curves.push_back(std::move(c));
    }
    win.curveSet.SetFixedRange(0, 0, 100, 0, 100);
    win.SetSelection(1, 20, 40, 0);
    win.bUpperHot = 1;
    QImage painted(win.size(), QImage::Format_RGB32);
    QPainter p(&painted);
    win.Draw(p);
    p.end();
    tq::test::TempDir dir;
    const std::string path = dir.file("curves.bmp");
    ASSERT_EQ(win.SaveAsBitmap(path.c_str()), 1);
    CDib back;
    std::string report;
    ASSERT_EQ(back.ReadBmpFile(path.c_str(), report), 1) << report;
    ASSERT_EQ(back.GetHeader()->biBitCount, 24);
    ASSERT_EQ(back.GetHeader()->biWidth, 300);
    ASSERT_EQ(back.GetHeader()->biHeight, 132);
    const uint32_t stride = back.GetBytesPerLine();
    for (int y = 0; y < 132; ++y)
        for (int x = 0; x < 300; ++x) {
            // BMP rows are stored bottom up, so picture row y is stored row 131 - y, and each
            // pixel is blue, green, red. The painted image was not filled beforehand, so Draw has
            // to cover every pixel for this to hold.
            const uint8_t* px = back.GetBits() + (131 - y) * stride + x * 3;
            ASSERT_EQ(QColor(px[2], px[1], px[0]), painted.pixelColor(x, y)) << x << "," << y;
        }
    const QColor grey(0x80, 0x80, 0x80), white(Qt::white);
    EXPECT_EQ(painted.pixelColor(50, 60), grey);    // the plot's frame
    EXPECT_EQ(painted.pixelColor(150, 111), grey);  // the x axis line is the frame's bottom
    EXPECT_EQ(painted.pixelColor(win.EdgeX(20), 60), QColor(0x80, 0, 0));  // lower edge, maroon
    EXPECT_EQ(painted.pixelColor(win.EdgeX(40), 60), QColor(0, 0xFF, 0));  // upper edge, hot
    int solid = 0, dashedOn = 0, dashedOff = 0;
    // These columns hold nothing but the two lines: the points are at 0, 50 and 100 and the
    // selection edges at 20 and 40. The solid line must colour each column, the dashed one must
    // show both its colour and gaps.
    for (int x = win.MapX(55); x < win.MapX(95); ++x) {
        solid += painted.pixelColor(x, win.MapY(30)) == QColor(Qt::black);
        const QColor d = painted.pixelColor(x, win.MapY(60));
        dashedOn += d == QColor(0, 0xFF, 0);
        dashedOff += d == white;
    }
    EXPECT_EQ(solid, win.MapX(95) - win.MapX(55));
    EXPECT_GT(dashedOn, 10);
    EXPECT_GT(dashedOff, 10);
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        SetGates();
        win.bLegend = 1;
        win.strTitle = "Profile";
        win.strCurveName[0] = "line";
        win.strCurveName[1] = "channel 2";
        win.resize(480, 260);
        win.grab().save(QString(out) + "/curve_window.png");
    }
}

TEST_F(CurveWin, PointMarksAreTheShapesPixels) {
    // One solid curve with squares, then one dashed curve (index 1) with circles.
    for (int dashed = 0; dashed < 2; ++dashed) {
        SCOPED_TRACE(dashed ? "circles" : "squares");
        win.curveSet.curves.clear();
        // An empty curve in front moves the tested one to index 1, which is drawn dashed with
        // circles. The loop variable then doubles as the curve index for PenColor.
        if (dashed) win.curveSet.curves.emplace_back();
        CCurve c(5, "x", "y");
        const float ys[] = {10, 80, 35, 60, 95};
        for (int i = 0; i < 5; ++i) {
            c.x[i] = 25.0f * i;
            c.y[i] = ys[i];
        }
        win.curveSet.curves.push_back(std::move(c));
        win.curveSet.SetFixedRange(0, 0, 100, 0, 100);
        QImage painted(win.size(), QImage::Format_RGB32);
        QPainter p(&painted);
        win.Draw(p);
        p.end();
        // Drawing each mark again as its shape must find every pixel set already.
        QImage again = painted.copy();
        QPainter q(&again);
        q.setPen(QPen(ColorFromRef(win.curveSet.PenColor(dashed)), 1));
        for (int i = 0; i < 5; ++i) {
            const QPoint at(win.MapX(25.0f * i), win.MapY(ys[i]));
            if (dashed)
                q.drawEllipse(QRect(at.x() - 1, at.y() - 1, 2, 2));
            else
                q.drawRect(QRect(at.x() - 1, at.y() - 1, 1, 1));
        }
        q.end();
        EXPECT_EQ(again, painted);
    }
}

}  // namespace
