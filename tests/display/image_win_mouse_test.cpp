/*
 * Drives the mouse handlers of a real image window and compares, as text, what it reports to the
 * widget around it. Notices arrive as registered messages: the embedder's event() hands them to
 * its map, whose handlers append to one log in order of arrival, next to the presses that reach
 * the embedder. One test sends Qt mouse events; the others call the handlers directly. The log
 * grows until it is cleared, so tests with a second gesture empty it first.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/CImageWinEx.h"
#include "display/engine/CCurve.h"
#include "platform/qt/RegisteredMessageMap.h"

namespace {

// Logs each notice ("Rotate_Image_View 45000 100") and each mouse event it receives.
class RecordingEmbedder : public QWidget {
public:
    RecordingEmbedder() {
        const std::pair<uint32_t, const char*> names[] = {
            {msgUpdateHighlightStatus, "Highlight"},
            {msgUpdateImageView, "Update_Image_View"},
            {msgUpdateCurveWindow, "Update_Curve_Window"},
            {msgUpdateRoiView, "Update_ROI_View"},
            {msgModifyVoiAll, "Modify_VOI_All"},
            {msgRotateImageView, "Rotate_Image_View"},
            {msgShiftImageView, "Shift_Image_View"}};
        for (const auto& [id, name] : names) {
            std::string label = name;
            const bool point = id == msgUpdateImageView;
            messages.Add(id, [this, label, point](WPARAM w, LPARAM l) {
                // Low32 gives a signed number, so a backward turn is logged as -999 and not as a
                // large positive value.
                std::string entry = label + " " + std::to_string(Low32(w)) + " ";
                if (point) {
                    // This notice passes a pointer to two numbers; they become text during the
                    // call, so the log holds no pointer that could go stale.
                    const int32_t* xy = ParamPoint(l);
                    entry += std::to_string(xy[0]) + "," + std::to_string(xy[1]);
                } else {
                    entry += std::to_string(l);
                }
                log.push_back(entry);
                return LRESULT{0};
            });
        }
    }
    bool event(QEvent* e) override {
        // A notice that the map handles ends here and is not passed on to QWidget.
        if (messages.Dispatch(e)) return true;
        if (e->type() == QEvent::MouseButtonPress) {
            const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
            log.push_back("press " + std::to_string(p.x()) + "," + std::to_string(p.y()));
            return true;
        }
        return QWidget::event(e);
    }
    // The log without the highlight notices that every move sends.
    std::vector<std::string> Notices() const {
        std::vector<std::string> out;
        for (const std::string& s : log)
            if (s.rfind("Highlight", 0) != 0) out.push_back(s);
        return out;
    }

    RegisteredMessageMap messages;
    std::vector<std::string> log;
};

// A 101 x 101 grey image in a 101 x 101 window at (20, 30): client x is the image column and
// client y is 100 minus the image row.
struct MouseFixture {
    RecordingEmbedder embedder;
    // The embedder is declared first because the window takes it as its Qt parent, which also
    // deletes it.
    CImageWinEx* win = new CImageWinEx(&embedder);

    MouseFixture() {
        embedder.resize(300, 300);
        win->setGeometry(20, 30, 101, 101);
        win->dib.Create({101, 101}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
        win->bExtended = 1;
        win->CreateDisplayImage(1);
        embedder.show();
    }
    // For example, At(12, 34) is the client point (12, 66).
    static POINT At(int x, int row) { return POINT{x, 100 - row}; }
    // The y values of r grow downwards like those of client points, unlike the rows of At().
    void SetRoi(RECT r) {
        win->roi.nShape = 1;
        win->roi.szImage = {101, 101};
        win->roi.SetState(1, 1, &r, nullptr);
    }
};

}  // namespace

TEST(ImageWinMouse, PressOffTheRoiGoesToTheEmbedderInItsCoordinates) {
    MouseFixture f;
    QTest::mousePress(f.win, Qt::LeftButton, Qt::NoModifier, QPoint(10, 15));
    ASSERT_FALSE(f.embedder.Notices().empty());
    EXPECT_EQ(f.embedder.Notices().front(), "Update_Curve_Window 10 0");
    // The window sits at (20, 30), so its point (10, 15) is (30, 45) for the embedder. The press
    // was passed on and started no drag, hence no capture.
    EXPECT_EQ(f.embedder.Notices().back(), "press 30,45");
    EXPECT_FALSE(f.win->HasCapture());
    QTest::mouseRelease(f.win, Qt::LeftButton, Qt::NoModifier, QPoint(10, 15));
}

TEST(ImageWinMouse, LeftMovesReportThePointPerView) {
    MouseFixture f;
    f.win->iViewType = 2;
    f.win->iSlice = 7;
    // A move with the left button flag reports even without a press before it. iSlice fills the
    // coordinate that the picture lacks: view 2 sends column 12, slice 7, row 34, view 1 sends row
    // 34, column 12, slice 7.
    f.win->OnMouseMove(MK_LBUTTON, MouseFixture::At(12, 34));
    EXPECT_EQ(f.embedder.Notices(), std::vector<std::string>{"Update_Image_View 12 7,34"});
    f.embedder.log.clear();
    f.win->iViewType = 1;
    f.win->OnMouseMove(MK_LBUTTON, MouseFixture::At(12, 34));
    EXPECT_EQ(f.embedder.Notices(), std::vector<std::string>{"Update_Image_View 34 12,7"});
    EXPECT_EQ(f.embedder.log.front(), "Highlight 1 0");
}

TEST(ImageWinMouse, RotationDragsSendThousandthsOfADegree) {
    MouseFixture f;
    // Seen from the middle (50, 50), the drag goes from (49, 0) to (49, 49), a turn of 45 degrees,
    // sent as 45000.
    f.win->OnLButtonDown(MK_LBUTTON | MK_CONTROL, MouseFixture::At(99, 50));
    f.win->OnMouseMove(MK_LBUTTON | MK_CONTROL, MouseFixture::At(99, 99));
    f.win->OnLButtonUp(MK_CONTROL, MouseFixture::At(99, 99));
    std::vector<std::string> n = f.embedder.Notices();
    ASSERT_GE(n.size(), 3u);
    EXPECT_EQ(n[1], "Rotate_Image_View 0 10001");
    EXPECT_EQ(n.back(), "Rotate_Image_View 45000 0");

    // Ctrl and the right button: limited to the step, -1 degree reads -999.
    f.win->iViewType = 1;
    f.win->fMaxRotationStep = 1;
    for (auto [from, to, expected] : {std::tuple{50, 99, "Rotate_Image_View 1000 100"},
                                      std::tuple{99, 50, "Rotate_Image_View -999 100"}}) {
        f.embedder.log.clear();
        f.win->OnRButtonDown(MK_RBUTTON | MK_CONTROL, MouseFixture::At(99, from));
        // This move stays at the press point, so the whole 45 degrees come in the next one and are
        // cut to 1 degree.
        f.win->OnMouseMove(MK_RBUTTON | MK_CONTROL, MouseFixture::At(99, from));
        f.win->OnMouseMove(MK_RBUTTON | MK_CONTROL, MouseFixture::At(99, to));
        f.win->OnRButtonUp(MK_CONTROL, MouseFixture::At(99, to));
        // The last digit follows iViewType: 41 with view 1 here, 40 for the right press in
        // RightDragDrawsALineRoiWithItsProfile, which leaves the view alone.
        EXPECT_EQ(f.embedder.Notices().front(), "Update_Curve_Window 41 0");
        EXPECT_EQ(f.embedder.Notices().back(), expected);
    }
    f.embedder.log.clear();
    f.win->OnLButtonDblClk(MK_LBUTTON | MK_CONTROL, MouseFixture::At(5, 5));
    EXPECT_EQ(f.embedder.Notices().back(), "Rotate_Image_View 0 101");
}

TEST(ImageWinMouse, TheRightButtonCancelsARotationDragBackToTheUnturnedPicture) {
    MouseFixture f;
    // The halves differ and the left one runs from 40 to 140, so turning the picture must change
    // its bytes.
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
            f.win->pImg8->rows[y][x] = static_cast<uint8_t>(x < 50 ? 40 + y : 200);
    f.win->wWindowHigh = 255;
    ASSERT_TRUE(f.win->SetDisplayWindow(0, 255, 50, 0));
    const std::vector<uint8_t> unturned(f.win->dib.GetBits(),
                                        f.win->dib.GetBits() + f.win->dib.GetImageSize());
    f.win->OnLButtonDown(MK_LBUTTON | MK_CONTROL, MouseFixture::At(99, 50));
    f.win->OnMouseMove(MK_LBUTTON | MK_CONTROL, MouseFixture::At(99, 99));
    // Shows that the drag did turn the picture; otherwise the comparison after the cancel would
    // also hold for a drag without effect.
    ASSERT_NE(std::vector<uint8_t>(f.win->dib.GetBits(),
                                   f.win->dib.GetBits() + f.win->dib.GetImageSize()),
              unturned);
    // The flags still have the left button down: the right release alone ends the drag and gives
    // up the capture.
    f.win->OnRButtonUp(MK_LBUTTON | MK_CONTROL, MouseFixture::At(99, 99));
    EXPECT_EQ(std::vector<uint8_t>(f.win->dib.GetBits(),
                                   f.win->dib.GetBits() + f.win->dib.GetImageSize()),
              unturned);
    EXPECT_FALSE(f.win->HasCapture());
}

TEST(ImageWinMouse, BusyLeftButtonDoesNothing) {
    MouseFixture f;
    f.win->SetBusyMode(0, 0, 0, 1, 0);
    EXPECT_EQ(f.win->iBusyFlags, 2);
    f.win->OnLButtonDown(MK_LBUTTON, MouseFixture::At(10, 10));
    f.win->OnMouseMove(MK_LBUTTON, MouseFixture::At(11, 10));
    // Checks the whole log, not Notices(): even the highlight notice stays away.
    EXPECT_TRUE(f.embedder.log.empty());
    EXPECT_EQ(f.win->cursor().shape(), Qt::WaitCursor);
    f.win->SetBusyMode(1, 0, 0, 0, 0);
    EXPECT_EQ(f.win->iBusyFlags, 0);
}

TEST(ImageWinMouse, RightReleaseInsideTheRoiAsksForTheVoi) {
    MouseFixture f;
    f.SetRoi(RECT{20, 20, 60, 60});
    // A move without buttons sets iHoverKind, 1 inside the ROI and 5 on its left edge; the click
    // follows at the same point.
    f.win->OnMouseMove(0, POINT{40, 40});
    EXPECT_EQ(f.win->iHoverKind, 1);
    f.win->OnRButtonDown(MK_RBUTTON, POINT{40, 40});
    f.win->OnRButtonUp(0, POINT{40, 40});
    EXPECT_EQ(f.embedder.Notices().back(), "Modify_VOI_All 0 0");

    f.embedder.log.clear();
    f.win->OnMouseMove(0, POINT{20, 40});  // the left edge
    EXPECT_EQ(f.win->iHoverKind, 5);
    f.win->OnRButtonDown(MK_RBUTTON, POINT{20, 40});
    f.win->OnRButtonUp(0, POINT{20, 40});
    for (const std::string& s : f.embedder.Notices()) EXPECT_NE(s, "Modify_VOI_All 0 0");
}

TEST(ImageWinMouse, RoiDraggedOffTheEdgeStaysReachable) {
    MouseFixture f;
    f.SetRoi(RECT{20, 20, 28, 60});
    // The middle of a ROI 8 pixels wide, 4 from either side, so the drag moves it and does not
    // resize it.
    f.win->OnLButtonDown(MK_LBUTTON, POINT{24, 40});
    EXPECT_EQ(f.win->iRoiHit, 1);
    EXPECT_TRUE(f.win->HasCapture());
    f.win->OnMouseMove(MK_LBUTTON, POINT{1, 40});
    f.win->OnLButtonUp(0, POINT{1, 40});
    const RECT r = f.win->roi.rcBound;
    // The drag by 1 - 24 = -23 would give -3 to 5. The ROI is shifted until its right edge is at
    // 10, which keeps the width of 8.
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(f.embedder.Notices().back(), "Update_ROI_View 0 0");
    EXPECT_FALSE(f.win->HasCapture());
}

// A ROI dropped beyond the right, top or bottom edge keeps ten image pixels on the picture, its
// size unchanged (the left edge: RoiDraggedOffTheEdgeStaysReachable).
TEST(ImageWinMouse, RoiDroppedBeyondEachEdgeIsPulledBack) {
    // Without a limit the cases would end at 95 to 103, -4 to 6 and 94 to 104 along the axis they
    // move on. On the right and at the bottom they are pulled back to start at 101 - 10 = 91, at
    // the top to end at 10.
    const struct {
        RECT roi;
        POINT from, to;
        RECT expected;
    } cases[] = {
        {{70, 20, 78, 60}, {74, 40}, {99, 40}, {91, 20, 99, 60}},   // right
        {{20, 5, 28, 15}, {24, 10}, {24, 1}, {20, 0, 28, 10}},      // top
        {{20, 85, 28, 95}, {24, 90}, {24, 99}, {20, 91, 28, 101}},  // bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
        MouseFixture f;
        f.SetRoi(c.roi);
        f.win->OnLButtonDown(MK_LBUTTON, c.from);
        ASSERT_EQ(f.win->iRoiHit, 1);
        f.win->OnMouseMove(MK_LBUTTON, c.to);
        f.win->OnLButtonUp(0, c.to);
        const RECT r = f.win->roi.rcBound;
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(ImageWinMouse, RightDragDrawsALineRoiWithItsProfile) {
    MouseFixture f;
    CCurve profile;
    f.win->pCurve = &profile;
    f.win->OnRButtonDown(MK_RBUTTON, MouseFixture::At(10, 50));
    f.win->OnMouseMove(MK_RBUTTON, MouseFixture::At(90, 50));
    // While the button is down the line lives in pLineRoiTemp; the release turns it into pLineRoi.
    EXPECT_NE(f.win->pLineRoiTemp, nullptr);
    f.win->OnRButtonUp(0, MouseFixture::At(90, 50));
    EXPECT_NE(f.win->pLineRoi, nullptr);
    EXPECT_EQ(f.win->pLineRoiTemp, nullptr);
    const std::vector<std::string> n = f.embedder.Notices();
    EXPECT_EQ(n.front(), "Update_Curve_Window 40 0");
    EXPECT_EQ(n.back(), "Update_Curve_Window 0 0");
    EXPECT_GT(profile.n, 3);

    // A right click with a line removes it.
    f.embedder.log.clear();
    f.win->OnRButtonDown(MK_RBUTTON, MouseFixture::At(10, 50));
    EXPECT_EQ(f.win->pLineRoi, nullptr);  // every press cancels tracking first
}
