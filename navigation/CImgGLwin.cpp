/*
 * Draws three textured slice planes and their frames in a Qt OpenGL widget, and turns mouse, wheel
 * and key input into changes of camera, ball and slice. SetTexturesFromDibs uploads the pictures;
 * painting then runs from paintGL through SetProjection to RenderScene. While no plane is picked,
 * each frame also stores the planes' window corners in scene, ready for the next left press. A
 * plane drag goes from OnLButtonDown through mouseMoveEvent to OnLButtonUp, sharing the
 * selectedPlane and drag fields that ClearDragState resets. GL work waits until initializeGL has
 * set bGLReady, and outside the paint callbacks it needs makeCurrent first.
 */
#include "navigation/CImgGLwin.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/band_pool.h"
#include "core/message_params.h"
#include "core/window_messages.h"
#include "navigation/TextureImage.h"
#include "platform/qt/RegisteredMessageEvent.h"

namespace {

constexpr uint32_t kBallColour = 0x1E5082;

// A digit counts as a turning key only with the keypad modifier. Keypad 6 gives Right, while the 6
// of the main row gives Other, which keyPressEvent hands on to the parent.
BallKey BallKeyOf(const QKeyEvent& event) {
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_PageUp: return BallKey::PageUp;
    case Qt::Key_Home: return BallKey::Home;
    case Qt::Key_Left: return BallKey::Left;
    case Qt::Key_Right: return BallKey::Right;
    case Qt::Key_Up: return BallKey::Up;
    case Qt::Key_Down: return BallKey::Down;
    case Qt::Key_9: return keypad ? BallKey::PageUp : BallKey::Other;
    case Qt::Key_7: return keypad ? BallKey::Home : BallKey::Other;
    case Qt::Key_4: return keypad ? BallKey::Left : BallKey::Other;
    case Qt::Key_6: return keypad ? BallKey::Right : BallKey::Other;
    case Qt::Key_8: return keypad ? BallKey::Up : BallKey::Other;
    case Qt::Key_2: return keypad ? BallKey::Down : BallKey::Other;
    default: return BallKey::Other;
    }
}

void Vertex(float x, float y, float z) { glVertex3f(x, y, z); }

void Line(float x0, float y0, float z0, float x1, float y1, float z1) {
    Vertex(x0, y0, z0);
    Vertex(x1, y1, z1);
}

}  // namespace

QSurfaceFormat CImgGLwin::SurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    // These sizes are requests: the platform picks the nearest format it has, so a depth buffer of
    // 24 bits may come back.
    format.setDepthBufferSize(32);
    format.setStencilBufferSize(8);
    return format;
}

CImgGLwin::CImgGLwin(QWidget* parent) : QOpenGLWidget(parent) {
    setObjectName("1070");
    // Must be set before the widget is first shown, because Qt creates the context from the format
    // it finds then.
    setFormat(SurfaceFormat());
    // Arrow keys turn the scene rather than move the focus.
    setFocusPolicy(Qt::StrongFocus);
    ball.SetPreset(0);
    ball.SetColor(kBallColour);
}

// Textures and display lists belong to the context, so it has to be current while they are
// deleted. Without bGLReady none were made. The ball's list is created by the first DrawBall, so
// it can still be 0 here.
CImgGLwin::~CImgGLwin() {
    if (bGLReady && context() != nullptr) {
        makeCurrent();
        glDeleteTextures(3, textures);
        if (ball.displayList != 0) glDeleteLists(static_cast<GLuint>(ball.displayList), 1);
        doneCurrent();
    }
    glContext.ReleaseGLContext();
}

int CImgGLwin::CreateOffscreenBitmap() {
    bOffscreen = 1;
    return 1;
}

void CImgGLwin::initializeGL() {
    bGLReady = glContext.CreateGLContext(this);
    if (!bGLReady) return;
    glEnable(GL_TEXTURE_2D);
    glGenTextures(3, textures);
    // The GL default is 4, which expects padded rows. With 1, pixel rows are read and written
    // tightly packed whatever their width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The texture update without images: no drag, a redraw (the context stays current here).
    ClearDragState();
    update();
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Lets a fragment pass at a depth equal to the stored one. The frames are drawn after the
    // planes and in the same place, and the default GL_LESS would reject them on a tie.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void CImgGLwin::resizeGL(int width, int /*height*/) {
    if (!bGLReady) return;
    // Widget coordinates, the units of the mouse points given to BeginDrag and MouseMove, so the
    // device pixel ratio is left out here.
    ball.SetWindowSize(static_cast<float>(ViewportWidth(width)), static_cast<float>(height()));
}

// The widget sets its own viewport before each paint; the view's is the width rounded down to
// a multiple of 4, and the projection carries the camera distance.
void CImgGLwin::SetProjection() {
    // The viewport counts device pixels: a widget 667 wide at a ratio of 1.5 has 1000 whole
    // pixels, already a multiple of 4.
    const qreal ratio = devicePixelRatioF();
    const int w4 = ViewportWidth(static_cast<int>(width() * ratio));
    const int h = ViewportHeight(static_cast<int>(height() * ratio));
    glViewport(0, 0, w4, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, static_cast<double>(w4) / h, 0.1, 10.0);
    // Kept out of the model-view matrix, which then holds just the ball's turn. At the starting
    // distance of -4 the scene's origin lies 4 units ahead of the eye, between the near plane at
    // 0.1 and the far plane at 10.
    glTranslatef(0.0f, 0.0f, cameraDistance);
    glMatrixMode(GL_MODELVIEW);
}

void CImgGLwin::paintGL() {
    // A paint that arrives while OnLButtonUp is sending its message draws nothing; the RedrawNow
    // at the end of that method brings the frame up to date.
    if (!bGLReady || bSending) return;
    SetProjection();
    RenderScene();
}

void CImgGLwin::RenderScene() {
    if (!bGLReady || bSending) return;
    // Red is the low byte: 0x00FF8000 gives red 0, green 128 / 255 = 0.502 and blue 1.
    glClearColor(static_cast<float>(crBackground & 0xFF) / 255.0f,
                 static_cast<float>((crBackground >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((crBackground >> 16) & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    // ApplyRotation multiplies onto the current matrix. Without this push and its pop the turn
    // would add up from frame to frame.
    glPushMatrix();
    ball.ApplyRotation();
    // Runs after ApplyRotation because it reads the turned model-view matrix. During a plane drag
    // the corners stay as they were at the press.
    if (selectedPlane == 0) ProjectPlanes();
    DrawPlanes();
    DrawFrames();
    ball.DrawBall();
    glPopMatrix();
}

// Works out where each plane's four corners land in the window and stores them in scene. It reads
// the matrices and viewport from GL, so it is valid only after SetProjection and inside
// RenderScene's rotated matrix.
void CImgGLwin::ProjectPlanes() {
    GLint viewport[4];
    GLdouble modelView[16];
    GLdouble projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (int k = 0; k < 3; ++k) {
        GlPoint3 model[4];
        GlPoint3 window[4];
        scene.ProjectionCorners(k, model);
        for (int i = 0; i < 4; ++i) {
            GLdouble wx = 0, wy = 0, wz = 0;
            gluProject(model[i].x, model[i].y, model[i].z, modelView, projection, viewport, &wx,
                       &wy, &wz);
            // gluProject counts y from the bottom, the mouse from the top. With a viewport 400
            // high, wy 0 becomes 399, the bottom row, and wy 399 becomes 0.
            window[i] = {static_cast<float>(wx), static_cast<float>(viewport[3] - 1 - wy),
                         static_cast<float>(wz)};
        }
        scene.planes[k].SetProjected(k, window[0], window[1], window[2], window[3]);
    }
}

// Plane number n of selectedPlane uses textures[n - 1]. A picked plane is left out, so during a
// drag only its frame from DrawFrames stands for it.
void CImgGLwin::DrawPlanes() {
    const float x = scene.HalfExtent(0);
    const float y = scene.HalfExtent(1);
    const float z = scene.HalfExtent(2);
    const float xN = scene.normalised[0];
    const float yN = scene.normalised[1];
    const float zN = scene.normalised[2];
    if (selectedPlane != 1) {
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glBegin(GL_QUADS);
        // The comma operator sets each texture coordinate before its vertex. glVertex takes the
        // coordinate current at that moment, so the order must stay.
        glTexCoord2f(0, 0), Vertex(-x, -y, zN);
        glTexCoord2f(1, 0), Vertex(x, -y, zN);
        glTexCoord2f(1, 1), Vertex(x, y, zN);
        glTexCoord2f(0, 1), Vertex(-x, y, zN);
        glEnd();
    }
    if (selectedPlane != 2) {
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glBegin(GL_QUADS);
        // Here the first texture coordinate follows x and the second z.
        glTexCoord2f(0, 0), Vertex(-x, yN, -z);
        glTexCoord2f(0, 1), Vertex(-x, yN, z);
        glTexCoord2f(1, 1), Vertex(x, yN, z);
        glTexCoord2f(1, 0), Vertex(x, yN, -z);
        glEnd();
    }
    if (selectedPlane != 3) {
        glBindTexture(GL_TEXTURE_2D, textures[2]);
        glBegin(GL_QUADS);
        // The first texture coordinate follows z and the second y, so a row of this picture runs
        // along the z axis.
        glTexCoord2f(0, 0), Vertex(xN, -y, -z);
        glTexCoord2f(0, 1), Vertex(xN, y, -z);
        glTexCoord2f(1, 1), Vertex(xN, y, z);
        glTexCoord2f(1, 0), Vertex(xN, -y, z);
        glEnd();
    }
}

// Each plane's frame, and marks along the lines where the other planes cut it; a dragged plane
// shows as its frame at the dragged place.
void CImgGLwin::DrawFrames() {
    const float x = scene.HalfExtent(0);
    const float y = scene.HalfExtent(1);
    const float z = scene.HalfExtent(2);
    const float xN = scene.normalised[0];
    const float yN = scene.normalised[1];
    const float zN = scene.normalised[2];
    // Gap between a mark line and the cut it marks: with largest at 512 it is about 0.002 scene
    // units on each side.
    const float u = 1.0f / static_cast<float>(scene.largest);
    const bool moving = bDragging != 0;
    // At most one of the three shifts is nonzero: a moves the X-Y plane along z, b the X-Z plane
    // along y, c the Z-Y plane along x. They enter the marks too, so the cuts travel with a
    // dragged frame.
    const float a = moving && selectedPlane == 1 ? dragOffset : 0.0f;
    const float b = moving && selectedPlane == 2 ? dragOffset : 0.0f;
    const float c = moving && selectedPlane == 3 ? dragOffset : 0.0f;
    // No image is ever given to texture 0, so texturing has no effect and the lines keep their
    // plain colours.
    glBindTexture(GL_TEXTURE_2D, 0);
    // Saves the current colour among the rest. Left at the last blue, it would tint the planes of
    // the next frame, since by default a texture is multiplied by the current colour.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glLineWidth(2.0f);

    glColor3f(1, 0, 0);
    glBegin(GL_LINE_LOOP);
    Vertex(-x, -y, zN + a), Vertex(x, -y, zN + a), Vertex(x, y, zN + a), Vertex(-x, y, zN + a);
    glEnd();
    glBegin(GL_LINES);
    // Four lines surround the cut with the X-Z plane. The two shifted along y lie in this plane
    // and the two shifted along z lie in the cutting one, so both carry marks.
    Line(-x, yN + b + u, zN + a, x, yN + b + u, zN + a);
    Line(-x, yN + b - u, zN + a, x, yN + b - u, zN + a);
    Line(-x, yN + b, zN + a + u, x, yN + b, zN + a + u);
    Line(-x, yN + b, zN + a - u, x, yN + b, zN + a - u);
    glEnd();

    glColor3f(0, 1, 0);
    glBegin(GL_LINE_LOOP);
    Vertex(-x, yN + b, -z), Vertex(-x, yN + b, z), Vertex(x, yN + b, z), Vertex(x, yN + b, -z);
    glEnd();
    glBegin(GL_LINES);
    // The cut with the Z-Y plane, at x = xN.
    Line(xN + c + u, yN + b, -z, xN + c + u, yN + b, z);
    Line(xN + c, yN + b + u, -z, xN + c, yN + b + u, z);
    Line(xN + c, yN + b - u, -z, xN + c, yN + b - u, z);
    Line(xN + c - u, yN + b, -z, xN + c - u, yN + b, z);
    glEnd();

    glColor3f(0, 0, 1);
    glBegin(GL_LINE_LOOP);
    Vertex(xN + c, -y, -z), Vertex(xN + c, y, -z), Vertex(xN + c, y, z), Vertex(xN + c, -y, z);
    glEnd();
    glBegin(GL_LINES);
    // The cut with the X-Y plane, at z = zN. With it, each of the three cuts is marked once.
    Line(xN + c + u, -y, zN + a, xN + c + u, y, zN + a);
    Line(xN + c - u, -y, zN + a, xN + c - u, y, zN + a);
    Line(xN + c, -y, zN + a + u, xN + c, y, zN + a + u);
    Line(xN + c, -y, zN + a - u, xN + c, y, zN + a - u);
    glEnd();
    glPopAttrib();
}

// Needs the context current. Zeroing the sizes matters: new names have no storage, and a size left
// over would send the next upload to glTexSubImage2D, which cannot create any.
void CImgGLwin::RenewTextures() {
    glDeleteTextures(3, textures);
    glGenTextures(3, textures);
    for (int (&size)[2] : textureSize) size[0] = size[1] = 0;
}

// A null picture leaves its texture as it is. The result is 0 if anything throws and 1 otherwise,
// also when GL is not ready and nothing was uploaded.
int CImgGLwin::SetTexturesFromDibs(const CDib* xy, const CDib* xz, const CDib* zy, int recreate,
                                   int redraw) {
    try {
        ClearDragState();
        if (bGLReady && context() != nullptr) {
            makeCurrent();
            if (recreate) RenewTextures();
            GLint maxTexture = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
            // The three pictures are made together, their rows taken as one run: on the band
            // pool when one is resized, else on this thread. Only the uploads need the context.
            const CDib* bitmaps[3] = {xy, xz, zy};
            std::optional<TextureMaker> makers[3];
            int rows = 0;
            bool resizing = false;
            for (int i = 0; i < 3; ++i)
                if (bitmaps[i] != nullptr) {
                    // Hands over the bytes of the last upload for reuse; spareImages[i] is
                    // refilled once the new picture is on the card.
                    makers[i].emplace(bitmaps[i], 1024, maxTexture, 1,
                                      std::move(spareImages[i]));
                    rows += makers[i]->Rows();
                    resizing |= makers[i]->Resizes();
                }
            const int band = resizing ? TextureMaker::kBandRows : rows;
            // Maps a band of the joint run to rows of each picture. With pictures of 100, 50 and
            // 80 rows, the band 90 to 140 gives rows 90 to 100 of the first, 0 to 40 of the second
            // and none of the third. A missing picture must not move start, as it added nothing to
            // rows.
            BandPool::Shared().Run(rows, band, [&makers](int first, int last) {
                int start = 0;
                for (const std::optional<TextureMaker>& maker : makers) {
                    if (!maker) continue;
                    const int end = start + maker->Rows();
                    if (first < end && last > start)
                        maker->FillRows(std::max(first, start) - start,
                                        std::min(last, end) - start);
                    start = end;
                }
            });
            for (int i = 0; i < 3; ++i) {
                std::unique_ptr<TextureImage> image =
                    makers[i] ? makers[i]->Take(nullptr) : nullptr;
                if (!image) continue;
                // A new name has no storage, so its size is recorded as 0 and the upload below
                // allocates it.
                if (!glIsTexture(textures[i])) {
                    glGenTextures(1, &textures[i]);
                    textureSize[i][0] = textureSize[i][1] = 0;
                }
                glBindTexture(GL_TEXTURE_2D, textures[i]);
                // Replacing pixels needs storage of exactly this size from an earlier
                // glTexImage2D, which textureSize vouches for.
                if (textureSize[i][0] == image->width && textureSize[i][1] == image->height) {
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image->width, image->height, GL_RGBA,
                                    GL_UNSIGNED_BYTE, image->data.get());
                } else {
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0,
                                 GL_RGBA, GL_UNSIGNED_BYTE, image->data.get());
                    // The default minifying filter needs mipmaps. None are uploaded, so without
                    // this the texture would be incomplete and not shown. The filters stay with
                    // the texture object, so setting them on allocation is enough.
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                    textureSize[i][0] = image->width;
                    textureSize[i][1] = image->height;
                }
                // GL has copied the pixels by the time the upload call returns, so the buffer is
                // free for the next picture.
                spareImages[i] = std::move(image);
            }
            glBindTexture(GL_TEXTURE_2D, 0);
            doneCurrent();
        }
        if (redraw) RedrawNow();
        return 1;
    } catch (...) {
        return 0;
    }
}

// The counts are narrowed to 16 bits, so nx and ny must lie within 0 to 65535. No repaint is asked
// for here or in SetSlicePositions.
void CImgGLwin::SetVolume(int nx, int ny, uint16_t nz, float px, float py, float pz) {
    scene.SetVolume(static_cast<uint16_t>(nx), static_cast<uint16_t>(ny), nz, px, py, pz);
}

void CImgGLwin::SetSlicePositions(uint16_t x, uint16_t y, uint16_t z, float px, float py,
                                  float pz) {
    scene.SetSlicePositions(x, y, z, px, py, pz);
}

// With full at 0 the volume and the orientation survive; the camera, textures, drag and ball
// colour are reset either way. The planes have no pictures until the next SetTexturesFromDibs.
void CImgGLwin::ResetScene(int full) {
    cameraDistance = -4.0f;
    if (bGLReady && context() != nullptr) {
        makeCurrent();
        RenewTextures();
        doneCurrent();
    }
    if (full) {
        scene.Reset();
        SetViewOrientation(0);
    }
    ClearDragState();
    ball.SetColor(kBallColour);
    update();
}

// While busy, moves, wheel steps and left presses and releases are ignored, though keys still turn
// the scene. As the release would be missed, a running plane drag is ended here.
void CImgGLwin::SetBusy(int busy) {
    bBusy = busy;
    ClearDragState();
    setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
}

void CImgGLwin::SetBackground(uint32_t colour) {
    crBackground = colour;
    update();
}

void CImgGLwin::AttachActiveView() {
    if (activeViewLookup) hwndReceiver = activeViewLookup();
}

void CImgGLwin::SetViewOrientation(int preset) { ball.SetPreset(preset); }

void CImgGLwin::UndoOrientation() { ball.Undo(); }

void CImgGLwin::ClearDragState() {
    selectedPlane = 0;
    dragStart[0] = dragStart[1] = dragCurrent[0] = dragCurrent[1] = 0;
    bDragging = 0;
    dragOffset = 0.0f;
}

// repaint draws before it returns, whereas update only queues a paint.
void CImgGLwin::RedrawNow() { repaint(); }

void CImgGLwin::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(point.x(), point.y(), event->buttons());
    } else if (event->button() == Qt::RightButton) {
        ClearDragState();
        ball.BeginDrag(point.x(), point.y());
        update();
    }
    QOpenGLWidget::mousePressEvent(event);
}

void CImgGLwin::OnLButtonDown(int x, int y, Qt::MouseButtons buttons) {
    if (bBusy || buttons.testFlag(Qt::RightButton)) return;
    ClearDragState();
    // Picks by way of scene, whose window corners date from the last frame painted without a
    // picked plane.
    const int picked = scene.PickPlane(x, y);
    if (picked == 0) return;
    selectedPlane = static_cast<uint8_t>(picked);
    bDragging = 1;
    // Both points start equal, so a release without a move measures a drag of no length.
    dragStart[0] = dragCurrent[0] = x;
    dragStart[1] = dragCurrent[1] = y;
    RedrawNow();
}

void CImgGLwin::mouseMoveEvent(QMouseEvent* event) {
    if (bBusy) return;
    const Qt::MouseButtons buttons = event->buttons();
    const QPoint point = event->position().toPoint();
    // Pressing both buttons gives up the plane drag; the right button then takes the move.
    if (buttons.testFlag(Qt::LeftButton) && buttons.testFlag(Qt::RightButton)) ClearDragState();
    if (buttons.testFlag(Qt::RightButton)) {
        ball.MouseMove(point.x(), point.y());
    } else if (buttons.testFlag(Qt::LeftButton) && bDragging && selectedPlane != 0) {
        dragCurrent[0] = point.x();
        dragCurrent[1] = point.y();
        // Measured afresh from the press point on each move, not added up, so rounding does not
        // build up.
        dragOffset = scene.DragPlane(selectedPlane, dragStart, dragCurrent);
    }
    update();
}

void CImgGLwin::mouseReleaseEvent(QMouseEvent* event) {
    QOpenGLWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp();
    } else if (event->button() == Qt::RightButton) {
        ball.Reset();
        update();
    }
}

void CImgGLwin::OnLButtonUp() {
    if (bBusy) return;
    if (bDragging && selectedPlane != 0) {
        int index = 0;
        // Asked once more at the release, this time for the slice index that the message needs.
        const float offset = scene.DragPlane(selectedPlane, dragStart, dragCurrent, &index);
        if (hwndReceiver != nullptr && std::fabs(offset) > 1e-6f) {
            const SlicePositionMessage message = DraggedPosition(scene, selectedPlane, index);
            // The message is built before the send, since the receiver may call
            // SetTexturesFromDibs, which clears the drag state.
            bSending = 1;
            SendRegisteredMessage(hwndReceiver, msgUpdateTQImageView, WParamOf(message.slice),
                                  PointParam(message.xy));
        }
    }
    ClearDragState();
    // Has to come before RedrawNow, because paintGL returns at once while bSending is set.
    bSending = 0;
    RedrawNow();
}

void CImgGLwin::wheelEvent(QWheelEvent* event) {
    // Accepted even when nothing is done, so that the wheel does not go on to scroll a parent.
    event->accept();
    const int delta = event->angleDelta().y();
    if (bBusy || delta == 0) return;
    cameraDistance = WheelCameraDistance(cameraDistance, delta);
    update();
}

void CImgGLwin::keyPressEvent(QKeyEvent* event) {
    // Space maps to BallKey::Other, hence the separate test for it at the end that keeps it from
    // the parent.
    if (event->key() == Qt::Key_Space) ball.showBall = !ball.showBall;
    const BallKey key = BallKeyOf(*event);
    ball.Key(key);
    update();
    // The keys that turn the scene stay here; others go on to the panel.
    if (key == BallKey::Other && event->key() != Qt::Key_Space) QOpenGLWidget::keyPressEvent(event);
}
