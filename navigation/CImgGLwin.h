#pragma once
// The 3D slice view of the "3D navigation" bar: the volume's three orthogonal slice planes,
// textured with the main view's slice images, in a box turned by an arcball. A left drag moves
// a plane along its axis and tells the main view the new slice with "Update_TQImage_View"; a
// right drag, the arrow and page keys turn the scene; the wheel moves the camera. It is the
// document's SliceView3D. OpenGL 1.1 in a compatibility-profile context.
#include <QOpenGLWidget>
#include <functional>
#include <memory>
#include <string>

#include "document/DocumentPanels.h"
#include "navigation/GlContext.h"
#include "navigation/engine/CBallController.h"
#include "navigation/engine/slice_view_geometry.h"

struct TextureImage;

class CImgGLwin : public QOpenGLWidget, public SliceView3D {
public:
    explicit CImgGLwin(QWidget* parent = nullptr);
    ~CImgGLwin() override;

    // The surface every 3D view asks for: 24-bit colour, 32-bit depth, 8-bit stencil,
    // compatibility profile (the legacy calls need it).
    static QSurfaceFormat SurfaceFormat();

    // A QOpenGLWidget always renders into its framebuffer object; the flag only records it.
    int CreateOffscreenBitmap();

    // SliceView3D
    void SetVolume(int nx, int ny, uint16_t nz, float px, float py, float pz) override;
    void ResetScene(int full) override;
    void SetBusy(int busy) override;
    void SetSlicePositions(uint16_t x, uint16_t y, uint16_t z, float px, float py,
                           float pz) override;
    int SetTexturesFromDibs(const CDib* xy, const CDib* xz, const CDib* zy, int recreate,
                            int redraw) override;
    void SetBackground(uint32_t colour) override;
    void AttachActiveView() override;
    void Invalidate() override { update(); }

    void SetViewOrientation(int preset);
    // The orientation before the last turn, preset or drag comes back.
    void UndoOrientation();
    // Draws one frame into the current framebuffer (the widget's context must be current).
    void RenderScene();
    // Writes the frame last drawn as a 24-bit BMP or a colour JPG, chosen by the name's ending;
    // 0 with the reason in `error` when nothing was written.
    int SaveScene(const char* path, std::string& error);

    float cameraDistance = -4.0f;
    int bBusy = 0;
    int bGLReady = 0;
    int bOffscreen = 0;
    GlContext glContext;
    SliceViewGeometry scene;
    // Drag state: 0 none, 1 X-Y, 2 X-Z, 3 Z-Y.
    uint8_t selectedPlane = 0;
    int dragStart[2] = {0, 0};
    int dragCurrent[2] = {0, 0};
    int bDragging = 0;
    float dragOffset = 0.0f;
    // The target of "Update_TQImage_View"; null until the panel attaches the main view.
    QObject* hwndReceiver = nullptr;
    // 0x00BBGGRR.
    uint32_t crBackground = 0;
    CBallController ball;
    unsigned int textures[3] = {0, 0, 0};
    // The size each texture was last given, so that a same-size image replaces its pixels only.
    int textureSize[3][2] = {};
    int bSending = 0;
    // How AttachActiveView finds the main view (set by the panel); unset, nothing happens.
    std::function<QObject*()> activeViewLookup;

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ClearDragState();
    void SetProjection();
    void RenewTextures();
    void ProjectPlanes();
    void DrawPlanes();
    void DrawFrames();
    void OnLButtonDown(int x, int y, Qt::MouseButtons buttons);
    void OnLButtonUp();
    void RedrawNow();

    // The pictures last uploaded; the next ones of the same size are made in their bytes.
    std::unique_ptr<TextureImage> spareImages[3];
};
