#pragma once
// The plot control: the curves of its set with axes, legend, sections, marks, an x range
// selection with two draggable edges and horizontal markers with labels. Everything but the
// painting and the event plumbing is in CurvePlot (display/engine/CurvePlot.h); this widget
// paints through CMyMemDC, turns Qt's mouse events into the plot's gestures and posts the
// notices they give: to the owner, or without one to Tarvel's own top-level windows
// ("cw_ask_horzrule" only to an owner).
#include <QPointer>
#include <QWidget>

#include "display/CTrackTooltip.h"
#include "display/engine/CurvePlot.h"

class QPainter;

class CCurveWin : public QWidget, public CurvePlot {
    Q_OBJECT
public:
    explicit CCurveWin(QWidget* parent = nullptr);
    ~CCurveWin() override;

    // The read-out tooltip, on a green background.
    void EnableTooltip();
    // Writes the window's picture as a 24-bit BMP file; 1 when written, 0 for a set without
    // curves or a file that cannot be written.
    int SaveAsBitmap(const char* path);
    // Draws the whole control into a painter of its client size.
    void Draw(QPainter& dc);

    QPointer<QObject> pOwner;
    CTrackTooltip tooltip;

signals:
    // A double-click anywhere on the control (the static control's notification).
    void doubleClicked();

protected:
    void Invalidate() override { update(); }
    // To the owner; without one to Tarvel's top-level windows, except "cw_ask_horzrule".
    void Notify(const CurveNotice& notice) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ShowReadOut(const QPoint& globalPos);
};
