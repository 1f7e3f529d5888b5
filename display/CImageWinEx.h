#pragma once
// The image window: a widget over the image window model. It keeps the model's client size in
// step with its own and holds the cursors the mouse handling shows.
#include <QCursor>
#include <QWidget>

#include "display/engine/ImageWindowModel.h"

class CImageWinEx : public QWidget, public ImageWindowModel {
    Q_OBJECT
public:
    // Cursor slots, in the order the window loads them.
    enum CursorSlot : int { kCursorWait, kCursorArrow, kCursorSizeAll, kCursorSizeNeSw, kCursorSizeNwSe,
                            kCursorSizeNS, kCursorSizeWE, kCursorCount };

    explicit CImageWinEx(QWidget* parent = nullptr);
    ~CImageWinEx() override;

    QCursor cursors[kCursorCount];

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Painting (CImageWinExPaint.cpp): everything but the line ROI is drawn off screen and
    // copied once; the line ROI is drawn on the screen afterwards.
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws the picture of the client area into `dc`; false when there is no bitmap to show.
    bool RenderPicture(QPainter& dc);
    // The main view's annotation window draws the annotation pane instead of a picture.
    bool ShowsAnnotationPane() const;
    void DrawMarkedRegion(QPainter& dc, const RECT& image, SIZE size) const;
    void DrawCrossHair(QPainter& dc, const RECT& image, SIZE size) const;
    void DrawLabelAndCaptions(QPainter& dc, const RECT& image) const;
    void DrawLineRoi(QPainter& screen);
};
