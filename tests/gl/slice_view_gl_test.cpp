// The 3D slice view drawn by Mesa: textured planes and their frames, a dragged plane, picking
// against what is really drawn nearest, the message a drag sends, and the texture sizes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cmath>
#include <vector>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/engine/CDib.h"
#include "navigation/CImgGLwin.h"
#include "navigation/TextureImage.h"
#include "platform/qt/RegisteredMessageEvent.h"

namespace {

// Radians in one degree, pi / 180.
constexpr float kDeg = 0.01745329251994f;

// Fills a 24-bit bitmap with one flat colour, so that a single pixel on screen tells which plane
// is showing.
void FillDib(CDib& dib, int width, int height, QRgb colour) {
    dib.Create({width, height}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    uint8_t* bits = dib.GetBits();
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of 16,
    // while 40 pixels fill 120 exactly.
    const int stride = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bits + y * stride + x * 3;
            // The bitmap stores blue first, the reverse of QRgb's naming order.
            p[0] = static_cast<uint8_t>(qBlue(colour));
            p[1] = static_cast<uint8_t>(qGreen(colour));
            p[2] = static_cast<uint8_t>(qRed(colour));
        }
}

// Records "Update_TQImage_View" as the main view receives it.
class Receiver : public QObject {
public:
    struct Message {
        int slice, x, y;
    };
    std::vector<Message> received;
    // Every registered message is consumed here, but only the slice update is recorded; other
    // events keep QObject's handling.
    bool event(QEvent* e) override {
        if (e->type() != RegisteredMessageEvent::EventType()) return QObject::event(e);
        auto* message = static_cast<RegisteredMessageEvent*>(e);
        if (message->id == msgUpdateTQImageView) {
            // lParam leads to a pair of integers, x then y. They are copied at once, so the record
            // does not depend on how long the sender keeps them.
            const int32_t* xy = ParamPoint(message->lParam);
            received.push_back({Low32(message->wParam), xy[0], xy[1]});
        }
        return true;
    }
};

// A shown 400 x 300 view of a 64-cubed volume with all three planes through slice 32, each
// textured in its own flat colour. Plane i of the scene carries colours[i].
class SliceViewGl : public testing::Test {
protected:
    const QRgb colours[3] = {qRgb(200, 100, 50), qRgb(50, 200, 100), qRgb(100, 50, 200)};
    // Declared before the view, so the bitmaps are destroyed after it.
    CDib dibs[3];
    CImgGLwin view;

    void SetUp() override {
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest_WaitExposed());
        ASSERT_EQ(view.bGLReady, 1);
        view.SetVolume(64, 64, 64, 1, 1, 1);
        view.SetSlicePositions(32, 32, 32, 1, 1, 1);
        for (int i = 0; i < 3; ++i) FillDib(dibs[i], 40, 30, colours[i]);
        ASSERT_EQ(view.SetTexturesFromDibs(&dibs[0], &dibs[1], &dibs[2], 0, 1), 1);
    }
    bool QTest_WaitExposed() {
        for (int i = 0; i < 200 && !view.isValid(); ++i) QApplication::processEvents();
        return view.isValid();
    }
    // Sets the rotation directly, without a mouse drag; the next grabbed frame shows it.
    void Orient(float degrees, const vec3& axis) {
        view.ball.current = unitquaternion::FromAxisAngle(degrees * kDeg, axis);
    }
    // button is the one that caused the event and buttons those held after it, so a move passes
    // NoButton with the left held and a release passes the left with none held. sendEvent delivers
    // before returning, so the effects can be checked on the next line.
    void Mouse(QEvent::Type type, QPoint point, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(point), view.mapToGlobal(QPointF(point)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
};

// The default tolerance of 2 per channel leaves room for rounding in textured pixels; frame lines
// are compared with 0.
bool Near(QRgb a, QRgb b, int tolerance = 2) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether the colour shows within two pixels of the point.
bool ShowsNear(const QImage& image, QPointF point, QRgb colour) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p(static_cast<int>(std::lround(point.x())) + dx,
                           static_cast<int>(std::lround(point.y())) + dy);
            // The bounds test comes first because a point near the border can have neighbours
            // outside the image.
            if (image.rect().contains(p) && Near(image.pixel(p), colour, 0)) return true;
        }
    return false;
}

// The corners are those projected by the last draw, so a frame has to be grabbed after any change
// of orientation before this is called.
QPointF TopEdgeMiddle(const GlSlicePlane& plane) {
    return {(plane.projected[0].x + plane.projected[1].x) / 2,
            (plane.projected[0].y + plane.projected[1].y) / 2};
}

TEST_F(SliceViewGl, EachFacingPlaneShowsItsTextureAndFrame) {
    struct Case {
        float degrees;
        vec3 axis;
        int plane;
        QRgb frame;
    };
    // Unrotated, plane 0 faces the camera; a quarter turn about x brings plane 1 round, and one
    // about y plane 2.
    for (const Case& c : {Case{0, {1, 0, 0}, 0, qRgb(255, 0, 0)},
                          Case{90, {1, 0, 0}, 1, qRgb(0, 255, 0)},
                          Case{90, {0, 1, 0}, 2, qRgb(0, 0, 255)}}) {
        Orient(c.degrees, c.axis);
        const QImage image = view.grabFramebuffer();
        // The point lies 40 right of and 30 below the centre (200, 150), clear of the other two
        // planes, which are seen edge-on through the middle.
        EXPECT_TRUE(Near(image.pixel(240, 180), colours[c.plane])) << c.plane;
        EXPECT_TRUE(ShowsNear(image, TopEdgeMiddle(view.scene.planes[c.plane]), c.frame))
            << c.plane;
    }
}

TEST_F(SliceViewGl, SelectedPlaneShowsOnlyItsShiftedFrame) {
    Orient(0, {1, 0, 0});
    const QImage before = view.grabFramebuffer();
    // Taken while the plane is still at rest, as the place its frame has to leave.
    const QPointF edge = TopEdgeMiddle(view.scene.planes[0]);
    // selectedPlane counts from 1, with 0 for none, so 1 is scene.planes[0].
    view.selectedPlane = 1;
    view.bDragging = 1;
    view.dragOffset = 0.5f;  // towards the camera: the frame grows
    const QImage after = view.grabFramebuffer();
    EXPECT_TRUE(Near(after.pixel(240, 180), qRgb(0, 0, 0)));
    EXPECT_FALSE(ShowsNear(after, edge, qRgb(255, 0, 0)));
    // Walks up from the old edge to the first pure red pixel. The column is 60 right of the
    // middle, away from the plane seen edge-on there. Rows count downwards, so a grown frame is
    // found at a smaller y.
    int redRow = -1;
    for (int y = static_cast<int>(edge.y()); y >= 0 && redRow < 0; --y)
        if (Near(after.pixel(static_cast<int>(edge.x()) + 60, y), qRgb(255, 0, 0), 0)) redRow = y;
    EXPECT_GT(redRow, 0);
    EXPECT_LT(redRow, edge.y() - 10);
    // Shows that the black pixel above comes from the selection and not from a scene that was
    // empty all along.
    EXPECT_TRUE(Near(before.pixel(240, 180), colours[0]));
}

TEST_F(SliceViewGl, ClickSelectsThePlaneDrawnNearestAndDragSendsTheSlice) {
    view.SetViewOrientation(1);
    const QImage image = view.grabFramebuffer();
    // A point where two planes overlap on screen, well inside both.
    QPoint overlap(-1, -1);
    // Searches every third pixel for the point where the two planes' hit distances differ most, so
    // the choice of the nearer one is not a close call.
    float bestGap = 0.0f;
    for (int y = 10; y < 290; y += 3)
        for (int x = 10; x < 390; x += 3) {
            float d0 = 0, d1 = 0;
            if (!view.scene.planes[0].HitTest(x, y, &d0) ||
                !view.scene.planes[1].HitTest(x, y, &d1) || d0 > 1 || d1 > 1)
                continue;
            // Exactly one of the two colours must show; this rules out pixels covered by the third
            // plane or by a frame line.
            if (std::fabs(d0 - d1) > bestGap && Near(image.pixel(x, y), colours[0]) !=
                                                    Near(image.pixel(x, y), colours[1])) {
                bestGap = std::fabs(d0 - d1);
                overlap = {x, y};
            }
        }
    ASSERT_GE(overlap.x(), 0);
    // The picture itself decides the expected answer, as a selectedPlane number: planes[0] is 1
    // and planes[1] is 2.
    const int drawn = Near(image.pixel(overlap), colours[0]) ? 1 : 2;

    Receiver receiver;
    view.hwndReceiver = &receiver;
    Mouse(QEvent::MouseButtonPress, overlap, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view.selectedPlane, drawn);
    Mouse(QEvent::MouseButtonRelease, overlap, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(receiver.received.empty());  // a click without a move sends nothing
    EXPECT_EQ(view.selectedPlane, 0);

    // A drag of the X-Y plane far along its axis stops at a face of the box.
    view.SetViewOrientation(0);
    // Draws once in the new orientation, since the corners read below would otherwise still be
    // those of the previous one.
    view.grabFramebuffer();
    const GlSlicePlane& xy = view.scene.planes[0];
    // Halfway between corners 0 and 3 is the middle of the plane, where the other two cross it;
    // the offset of (40, 50) moves the press clear of them.
    const QPoint centre = QPoint(static_cast<int>((xy.projected[0].x + xy.projected[3].x) / 2),
                        static_cast<int>((xy.projected[0].y + xy.projected[3].y) / 2)) +
                       QPoint(40, 50);
    Mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(view.selectedPlane, 1);
    // Both moves go far beyond the window, one each way, yet only one message may arrive, sent by
    // the release.
    Mouse(QEvent::MouseMove, centre + QPoint(0, 2000), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, centre - QPoint(0, 2000), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, centre - QPoint(0, 2000), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(receiver.received.size(), 1u);
    const Receiver::Message& sent = receiver.received[0];
    // The volume has 64 slices, so its faces are 0 and 63; either is accepted, as the test does
    // not fix which way the axis runs on screen.
    EXPECT_TRUE(sent.slice == 0 || sent.slice == 63) << sent.slice;
    // The other two positions stay at the 32 given in SetUp.
    EXPECT_EQ(sent.x, 32);
    EXPECT_EQ(sent.y, 32);
    EXPECT_EQ(view.bSending, 0);

    // Busy, or with the right button held, a press starts no drag.
    view.SetBusy(1);
    Mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view.selectedPlane, 0);
    Mouse(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    view.SetBusy(0);
    Mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(view.selectedPlane, 0);
}

// Each drag step hands over new bitmaps: at the size before (the previous step's bytes and
// texture are reused) and at a new one.
TEST_F(SliceViewGl, NextStepsBitmapsReplaceThePlanesPicture) {
    struct Step {
        int width, height;
        QRgb colour;
    };
    Orient(0, {1, 0, 0});
    // The first two steps match the 40 x 30 bitmaps of SetUp and differ only in colour, so a stale
    // texture would show the previous colour; the third also changes the size.
    for (const Step& step : {Step{40, 30, qRgb(10, 220, 90)}, Step{40, 30, qRgb(240, 30, 160)},
                             Step{80, 60, qRgb(30, 60, 250)}}) {
        FillDib(dibs[0], step.width, step.height, step.colour);
        ASSERT_EQ(view.SetTexturesFromDibs(&dibs[0], &dibs[1], &dibs[2], 0, 1), 1);
        EXPECT_TRUE(Near(view.grabFramebuffer().pixel(240, 180), step.colour)) << step.width;
    }
}

TEST_F(SliceViewGl, TexturesArePowersOfTwoAndAFailedBitmapKeepsThePlane) {
    // The texture limit is asked of OpenGL outside a paint, which needs the view's context made
    // current first.
    view.makeCurrent();
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    struct Case {
        int width, height, largest, textureWidth, textureHeight;
    };
    // Each side goes up to a power of two and is held to the largest allowed: 600 becomes 1024,
    // 300 becomes 512, 1500 is cut to 1024, and a limit of 256 holds both sides of 1000 x 600. 512
    // is already a power and stays.
    for (const Case& c : {Case{1000, 600, 1024, 1024, 1024}, Case{1500, 300, 1024, 1024, 512},
                          Case{512, 512, 1024, 512, 512}, Case{1000, 600, 256, 256, 256}}) {
        CDib dib;
        FillDib(dib, c.width, c.height, qRgb(10, 20, 30));
        // Starts at a value other than the expected one, so the check proves that the call wrote
        // it.
        uint8_t error = 9;
        const auto image = LoadTextureImage(&dib, c.largest, 1, &error);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(error, kTextureOk);
        // A driver with a smaller texture limit than the case assumes lowers the expected size
        // too.
        EXPECT_EQ(image->width, std::min(c.textureWidth, maxTexture)) << c.width;
        EXPECT_EQ(image->height, std::min(c.textureHeight, maxTexture)) << c.height;
        // Byte offset of the fourth pixel in the middle row, at four bytes a pixel. Red is now
        // first and blue third, the opposite of the bitmap's order.
        const size_t middle = (static_cast<size_t>(image->height / 2) * image->width + 3) * 4;
        EXPECT_EQ(image->data[middle], 10);
        EXPECT_EQ(image->data[middle + 2], 30);
    }
    CDib empty;
    uint8_t error = 0;
    EXPECT_EQ(LoadTextureImage(&empty, 1024, 1, &error), nullptr);
    EXPECT_EQ(error, kTextureNoPixels);
    view.doneCurrent();

    // An empty bitmap and null ones together still count as success, and plane 0 keeps the texture
    // it got in SetUp.
    ASSERT_EQ(view.SetTexturesFromDibs(&empty, nullptr, nullptr, 0, 1), 1);
    Orient(0, {1, 0, 0});
    EXPECT_TRUE(Near(view.grabFramebuffer().pixel(240, 180), colours[0]));
}

}  // namespace
