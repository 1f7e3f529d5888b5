#pragma once
// The horizontal colour bar of the navigation and registration panels: the 256 entries of a
// colour table with markers for the display window (and the gamma of the gamma schemes), dragged
// with the left button, reset by a double-click; a right-click asks the owner for numbers. The
// owner hears of every change through "update_colorscale" and "change_colorscale".
#include <QWidget>

#include "display/engine/CDib.h"
#include "display/engine/color_scheme_list.h"

class CColorScale : public QWidget {
    Q_OBJECT
public:
    explicit CColorScale(QWidget* parent = nullptr);
    ~CColorScale() override;

    // 0 when upper < lower; otherwise takes the scheme (codes below -2 keep it) and a window
    // with 0 <= lower < upper <= 255, rebuilds the bar and, with `notify`, tells the owner.
    int SetScale(ColorScheme scheme, int lower, int upper, int notify, int gammaPercent);
    // The value 0..255 under a client point, plus 1000 when the point is off the bar.
    int PositionToValue(int x, int y) const;
    // which: 1 lower, 0 upper, 2 gamma.
    void DrawMarker(QPainter& dc, int which) const;

    static int32_t IndexFromScheme(ColorScheme code) { return SchemeListIndex(code); }
    static ColorScheme SchemeFromIndex(int32_t index, bool inverted) {
        return SchemeFromListIndex(index, inverted);
    }
    static bool IsInvertedScheme(ColorScheme code) { return ::IsInvertedScheme(code); }

    SIZE szBar{256, 10};
    CDib dibBar;  // its scheme is the control's scheme
    int32_t bEnabled = 1;
    int32_t bKeepWindowForOriginal = 0;
    int32_t bLiveNotify = 1;
    QObject* pOwner = nullptr;
    int32_t bLowerHot = 0;
    int32_t bUpperHot = 0;
    int32_t bGammaHot = 0;
    int32_t iLower = 0;
    int32_t iUpper = 255;
    int32_t iGammaPercent = 50;
    int32_t bGammaActive = 0;
    int32_t iMargin = 8;
    int32_t bHorizontal = 1;
    int32_t bDragging = 0;
    int32_t iDragStart = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int BarHeight() const;
    int MarkerX(int value) const;
    int GammaX() const;
    void RebuildBar();
    void PostUpdate() const;
    void ClearHot() { bLowerHot = bUpperHot = bGammaHot = 0; }
};
