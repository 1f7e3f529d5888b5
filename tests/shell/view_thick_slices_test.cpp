// A volume of slices twice as thick as its pixels are wide: the coronal and sagittal windows
// stretch their rows, and the VOI box goes with the picture's rows when drawn and dragged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <vector>

#include "tests/shell/view_fixture.h"

namespace {

struct ThickSlices : ViewFixture {
    ThickSlices() {
        LoadVolume();
        doc.fPixelSizeZ = 20;  // the other sizes 10 micrometres
        view.RefreshAll();
        SetBox();
        // As a load sets it: the ROIs measure against their windows' images.
        for (ViewWindow id : {kWinTransaxial, kWinCoronal, kWinSagittal}) {
            CImageWinEx& w = *view.Window(id);
            w.GetImageSize(&w.roi.szImage);
        }
        QApplication::processEvents();
    }
    // Where the window's ROI outline inverts pixels along client row or column `at`.
    static std::vector<int> OutlineAlong(CImageWinEx& w, int at, bool column) {
        auto grab = [&] { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage with = grab();
        const int sign = w.roi.iSign;
        w.roi.iSign = 0;
        const QImage without = grab();
        w.roi.iSign = sign;
        std::vector<int> found;
        const int n = column ? with.height() : with.width();
        for (int i = 0; i < n; ++i) {
            const QPoint p = column ? QPoint(at, i) : QPoint(i, at);
            if (with.pixel(p) != without.pixel(p)) found.push_back(i);
        }
        return found;
    }
};

// The coronal window stretches its rows (slices), the sagittal one its columns.
TEST(ThickSlices, TheBoxLiesOnItsSlicesInTheCoronalAndSagittalWindows) {
    ThickSlices f;
    for (ViewWindow id : {kWinCoronal, kWinSagittal}) {
        SCOPED_TRACE(id);
        CImageWinEx& w = *f.view.Window(id);
        const bool slicesDown = id == kWinCoronal;
        RECT image{};
        SIZE size{};
        ASSERT_TRUE(w.GetImageRect(&image));
        ASSERT_TRUE(w.GetImageSize(&size));
        const double sx = double(image.right - image.left) / size.cx;
        const double sy = double(image.bottom - image.top) / size.cy;
        ASSERT_GT(slicesDown ? sy : sx, 1.5 * (slicesDown ? sx : sy));
        const RECT box = w.roi.rcBound;
        // Across the box's first quarter, where no handle lies.
        const int at = slicesDown ? image.left + int(std::lround((box.left + 2) * sx))
                                  : image.top + int(std::lround((box.top + 2) * sy));
        const std::vector<int> edges = ThickSlices::OutlineAlong(w, at, slicesDown);
        ASSERT_EQ(edges.size(), 2u);
        const double from = slicesDown ? image.top + box.top * sy : image.left + box.left * sx;
        const double to =
            slicesDown ? image.top + box.bottom * sy - 1 : image.left + box.right * sx - 1;
        EXPECT_NEAR(edges[0], from, 1.0);
        EXPECT_NEAR(edges[1], to, 1.0);
    }
}

TEST(ThickSlices, DraggingTheCoronalBoxsBottomEdgeTwoSlicesMovesItTwoSlices) {
    ThickSlices f;
    CImageWinEx& w = *f.view.Window(kWinCoronal);
    RECT image{};
    SIZE size{};
    ASSERT_TRUE(w.GetImageRect(&image));
    ASSERT_TRUE(w.GetImageSize(&size));
    const double sx = double(image.right - image.left) / size.cx;
    const double sy = double(image.bottom - image.top) / size.cy;
    const RECT box = w.roi.rcBound;
    const POINT edge{image.left + int(std::lround((box.left + box.right) / 2.0 * sx)),
                     image.top + int(std::lround(box.bottom * sy))};
    const POINT moved{edge.x, edge.y + int(std::lround(2 * sy))};
    w.OnMouseMove(0, edge);
    w.OnLButtonDown(MK_LBUTTON, edge);
    ASSERT_EQ(w.iRoiHit, kRoiHitBottom);
    w.OnMouseMove(MK_LBUTTON, moved);
    w.OnLButtonUp(0, moved);
    const RECT after = w.roi.rcBound;
    EXPECT_EQ(after.bottom, box.bottom + 2);
    EXPECT_EQ(after.top, box.top);
}

}  // namespace
