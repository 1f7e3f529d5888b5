#pragma once
// The image window: a widget over the image window model. It keeps the model's client size in
// step with its own, holds the cursors, and turns the mouse into notices to its embedder
// (CImageWinExMouse.cpp): the embedder navigates, rotates and edits regions in answer.
#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "display/engine/ImageWindowModel.h"
#include "platform/registered_messages.h"

// Key flags of the mouse handlers, as the messages carry them.
enum MouseKeyFlag : uint32_t { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8 };

class CImageWinEx : public QWidget, public ImageWindowModel {
    Q_OBJECT
public:
    // Cursor slots, in the order the window loads them.
    enum CursorSlot : int {
        kCursorWait,
        kCursorArrow,
        kCursorSizeAll,
        kCursorSizeNeSw,
        kCursorSizeNwSe,
        kCursorSizeNS,
        kCursorSizeWE,
        kCursorCount
    };

    explicit CImageWinEx(QWidget* parent = nullptr);
    ~CImageWinEx() override;

    QCursor cursors[kCursorCount];

    // Where notices and forwarded mouse events go: the embedder set, else the parent widget.
    void SetEmbedder(QObject* embedder) { embedder_ = embedder; }
    QObject* Embedder() const;

    // The mouse as plain calls: key flags (MouseKeyFlag) and client points.
    void OnMouseMove(uint32_t flags, POINT point);
    void OnLButtonDown(uint32_t flags, POINT point);
    void OnLButtonUp(uint32_t flags, POINT point);
    void OnLButtonDblClk(uint32_t flags, POINT point);
    void OnRButtonDown(uint32_t flags, POINT point);
    void OnRButtonUp(uint32_t flags, POINT point);
    void SetBusyMode(int done, int wait, int blockRightUp, int blockLeft, int mark);
    // The band of rows (mode 1) or rectangle (mode 0) left untinted, in image pixels; without
    // `show` nothing is tinted.
    void SetBand(int show, int left, int right, int top, int bottom, int mode);
    void CancelTracking();
    bool HasCapture() const { return captured_; }

    // Renders the whole client area at once, shown or hidden, into `pRenderBits` (its header in
    // `bmiRender`); true when there was a picture to take.
    bool RenderToBuffer();

    // Repaints the visible part when it would show other pixels than it last showed (a new
    // picture or moved marks); true when it repainted.
    bool RepaintIfChanged();
    // How many times the window has scaled its bitmap into the picture it keeps.
    uint64_t PictureScalings() const { return kept_.scalings; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The wheel is the embedder's: it zooms or scrolls the windows together.
    void wheelEvent(QWheelEvent* event) override;
    // Painting (CImageWinExPaint.cpp): everything but the line ROI is drawn off screen and
    // copied once; the line ROI is drawn on the screen afterwards.
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws the picture of the client area into `dc`; false when there is no bitmap to show.
    // With `keptArea` (the part of the client area to be drawn) the scaled picture comes from
    // the one the window keeps.
    bool RenderPicture(QPainter& dc, const QRect* keptArea = nullptr);
    // Draws `area` of the scaled picture over the background, scaling it again only when the
    // bitmap, its place, the background or the area kept no longer match.
    void DrawKeptPicture(QPainter& dc, const QRect& area, const RECT& image);
    // The whole client area off screen, answering the embedder's requests for its bits or a
    // bitmap file.
    bool RenderWholeClient(QPainter& dc);
    // The main view's annotation window draws the annotation pane instead of a picture.
    bool ShowsAnnotationPane() const;
    void DrawMarkedRegion(QPainter& dc, const RECT& image, SIZE size) const;
    void DrawCrossHair(QPainter& dc, const RECT& image, SIZE size) const;
    void DrawLabelAndCaptions(QPainter& dc, const RECT& image) const;
    void DrawLineRoi(QPainter& screen);
    LRESULT Notify(uint32_t message, WPARAM wParam, LPARAM lParam);
    // Passes a left-button or move message on to the embedder in its coordinates.
    void Forward(int eventType, uint32_t flags, POINT point);
    void Capture() { captured_ = true; }
    void ReleaseCapture() { captured_ = false; }
    void ShowCursorSlot(int slot);
    void CursorForHandle(int handle);
    bool BlendMode() const;
    void Recompose();
    void RotationPreview(float angle);
    void SendImagePoint(POINT point);
    void DragLine(POINT point);
    void EndRoiDrag();
    ScreenScale RoiScale() const;

    QPointer<QObject> embedder_;
    bool captured_ = false;

    // The scaled picture over the background, for the client area `area`; marks are drawn over
    // a copy at every paint.
    struct KeptPicture {
        uint64_t scalings = 0;
        uint64_t revision = 0;
        RECT image{};
        QRgb background = 0;
        QRect area;
        QImage picture;
    } kept_;
    // What the last paint from RepaintIfChanged showed of the client area `area`; empty after
    // any other paint, whose pixels are not recorded.
    QRect shownArea_;
    QImage shown_;
    QImage spare_;  // the frame before last, drawn over for the next
    bool paintingShown_ = false;
};
