// What a drag in the transaxial window paints: the coronal and sagittal windows get new planes and
// scale them again; the transaxial window keeps its plane, and with it its scaled picture, and
// draws only its marks anew over it. With TARVEL_DRAG_STEP_LOG set, each step is timed on the
// standard error.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <memory>
#include <regex>
#include <string>

#include "document/CTarvelDoc.h"
#include "shell/CTarvelView.h"
#include "tests/shell/planes_of_files.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

constexpr int kWidth = 300, kHeight = 260, kSlices = 120;

struct DraggedView {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    CTarvelView view;

    DraggedView() {
        frame.activeView = &view;
        doc.SetFrame(&frame);
        view.SetDocument(&doc);
        view.resize(430, 360);  // fits the planes at a zoom that is no whole fraction
        view.show();
        doc.pImg3D = std::make_unique<VolumeBuffer>();
        if (!AllocateVolume8(doc.pImg3D.get(), kSlices, kWidth, kHeight, 1, 0, 0, 0, 0, 0, 0, 1))
            return;
        // Every plane through the volume differs from its neighbours along each axis.
        for (int z = 0; z < kSlices; ++z)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    doc.pImg3D->Row8(z, y)[x] = uint8_t((x * 3 + y * 5 + z * 7) & 255);
        doc.bImg3DInRam = 1;
        doc.nVolWidth = kWidth;
        doc.nVolHeight = kHeight;
        doc.nVolSlices = doc.nVolSlicesTotal = kSlices;
        doc.fPixelSizeX = doc.fPixelSizeY = doc.fPixelSizeZ = 10;
        doc.bVolumeLoaded = 1;
        doc.bOrthoViews = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        doc.bFitToScreen = 1;
        view.RefreshAll();
        doc.iUpdateMask = 7;
        doc.NavigateTo(kWidth / 2, kHeight / 2, kSlices / 2, 1, 255, 0);
    }
    ~DraggedView() {
        doc.ClearDocument(1, 1, 0);
        frame.activeView = nullptr;
    }
    CImageWinEx& Window(ViewWindow w) { return *view.Window(w); }
};

TEST(ViewDragPaint, ADragScalesAgainOnlyThePicturesWhosePlanesChanged) {
    DraggedView v;
    ASSERT_EQ(v.doc.iCurX, kWidth / 2);
    const ViewWindow windows[3] = {kWinTransaxial, kWinCoronal, kWinSagittal};
    for (ViewWindow w : windows) {
        RECT image{};
        SIZE size{};
        ASSERT_TRUE(v.Window(w).GetImageRect(&image) && v.Window(w).GetImageSize(&size));
        ASSERT_LT(image.right - image.left, size.cx) << w;  // shrunk, so scaling costs
    }
    uint64_t scalings[3];
    for (int i = 0; i < 3; ++i) scalings[i] = v.Window(windows[i]).PictureScalings();
    const QImage transaxialBefore = v.Window(kWinTransaxial).grab().toImage();

    tq::test::DragInImage(v.Window(kWinTransaxial), {60, 90}, {210, 170});
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_NE(v.doc.iCurX, kWidth / 2);
    ASSERT_NE(v.doc.iCurY, kHeight / 2);
    EXPECT_EQ(v.doc.iCurZ, kSlices / 2);
    EXPECT_EQ(v.Window(kWinTransaxial).PictureScalings(), scalings[0]);
    EXPECT_GT(v.Window(kWinCoronal).PictureScalings(), scalings[1]);
    EXPECT_GT(v.Window(kWinSagittal).PictureScalings(), scalings[2]);

    // The kept pictures are the ones the windows' planes give now: each window shows what it
    // shows after scaling its bitmap afresh, and the transaxial one its old picture with the
    // cross-hair moved.
    for (ViewWindow w : windows) {
        const QImage shown = v.Window(w).grab().toImage();
        v.Window(w).dib.GetBits();  // a writing access: the picture must be scaled again
        const uint64_t before = v.Window(w).PictureScalings();
        EXPECT_EQ(v.Window(w).grab().toImage(), shown) << w;
        EXPECT_EQ(v.Window(w).PictureScalings(), before + 1) << w;
    }
    EXPECT_NE(v.Window(kWinTransaxial).grab().toImage(), transaxialBefore);
}

// A left-button drag of one move from image point `from` to `to` through Qt's own delivery (so
// that the window's event filters see it), then a move without the button; what the standard
// error received meanwhile.
std::string DragThroughEvents(CImageWinEx& window, POINT from, POINT to) {
    POINT start{}, end{};
    tq::test::ClientPointsOf(window, from, to, start, end);
    window.OnLButtonDown(MK_LBUTTON, start);
    testing::internal::CaptureStderr();
    const QPointF at(end.x, end.y);
    QMouseEvent held(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &held);
    window.OnLButtonUp(0, end);
    QMouseEvent free(QEvent::MouseMove, at + QPointF(5, 5), window.mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &free);
    return testing::internal::GetCapturedStderr();
}

// The step's line names the position the drag reached; no variable, no line.
TEST(ViewDragPaint, TheDragStepLogTimesEachNavigatingMoveOnlyWhenAskedFor) {
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        if (asked)
            qputenv("TARVEL_DRAG_STEP_LOG", "1");
        else
            qunsetenv("TARVEL_DRAG_STEP_LOG");
        DraggedView v;
        qunsetenv("TARVEL_DRAG_STEP_LOG");
        const std::string log = DragThroughEvents(v.Window(kWinTransaxial), {60, 90}, {210, 170});
        ASSERT_NE(v.doc.iCurX, kWidth / 2);  // the move navigated either way
        if (!asked) {
            EXPECT_EQ(log, "");
            continue;
        }
        std::smatch step;
        ASSERT_TRUE(std::regex_match(log, step,
                                     std::regex("drag step ([0-9]+\\.[0-9]{2}) ms at (-?[0-9]+) "
                                                "(-?[0-9]+) (-?[0-9]+)\n")))
            << log;
        EXPECT_GT(std::stod(step[1]), 0.0);
        EXPECT_EQ(std::stoi(step[2]), v.doc.iCurX);
        EXPECT_EQ(std::stoi(step[3]), v.doc.iCurY);
        EXPECT_EQ(std::stoi(step[4]), v.doc.iCurZ);
    }
}

}  // namespace
