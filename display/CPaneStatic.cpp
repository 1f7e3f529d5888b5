/*
 * Puts a child widget over one status bar pane and paints a scale bar in it. CreateInPane has to
 * succeed before Reposition does anything; both get the rectangle from PaneRect, and paintEvent
 * reads the public fields afresh on each repaint.
 */
#include "display/CPaneStatic.h"

#include <QPainter>

#include "display/MainStatusBar.h"
#include "display/engine/scale_bar.h"
#include "display/gdi_text.h"

CPaneStatic::CPaneStatic() : QWidget(nullptr) {}

CPaneStatic::~CPaneStatic() = default;

bool CPaneStatic::PaneRect(int pane, QRect* rect) const {
    MainStatusBar* bar = GetMainStatusBar();
    QRect r;
    if (!bar || !bar->GetItemRect(pane, &r)) return false;
    *rect = r.adjusted(1, 1, -1, 0);
    return true;
}

bool CPaneStatic::CreateInPane(int pane, const std::string& text) {
    QRect r;
    if (bCreated || !PaneRect(pane, &r)) return false;
    strText = text;
    setParent(GetMainStatusBar()->BarWidget());
    setObjectName("1");
    setGeometry(r);
    show();
    bCreated = 1;
    iPane = pane;
    return true;
}

void CPaneStatic::Reposition() {
    QRect r;
    if (!bCreated || !PaneRect(iPane, &r)) return;
    setGeometry(r);
    update();
}

void CPaneStatic::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    const int l = 0, t = 0, b = height();
    dc.fillRect(rect(), palette().color(QPalette::Base));
    if (bShown != 1 || !(fZoom > 0.0f) || !(fPixelSize > 0.0f)) return;
    // A 0.5 um pixel at zoom 2 gives 0.25 um per screen pixel, so 100 screen pixels ask for a 25
    // um bar before rounding.
    const float umPerPixel = fPixelSize / fZoom;
    const ScaleBarLength bar = RoundScaleBar(100.0f * umPerPixel, umPerPixel);
    // The end ticks rise half the height: at height 20, y0 is 18 and yt is 8.
    const int x0 = l + 2, y0 = b - 2, yt = y0 - (b - t) / 2, x1 = x0 + bar.pixels;
    dc.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
    dc.drawLine(x0, y0, x0, yt);
    dc.drawLine(x0, y0, x1, y0);
    dc.drawLine(x1, y0, x1, yt);
    dc.setPen(QPen(Qt::black, 1));
    dc.setFont(PointFont("Arial", 8));
    DrawTextLine(dc, RECT{l + 4, t + 1, l + bar.pixels, b - 4}, ScaleBarLabel(bar),
                 Qt::AlignHCenter);
}
