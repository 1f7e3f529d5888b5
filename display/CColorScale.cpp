/*
 * Draws a colour bar with draggable markers for the window's lower and upper ends and, for two
 * schemes, the gamma. Hovering marks at most one marker as hot; the press, move, release and
 * double-click handlers then act on whichever flag is set. MarkerX and GammaX turn values into
 * pixels, and PositionToValue turns pixels back into values. Changes travel to the owner through
 * PostUpdate, either during the drag or once at its end, depending on bLiveNotify.
 */
#include "display/CColorScale.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/CMyMemDC.h"
#include "display/gdi_text.h"
#include "platform/c_locale.h"
#include "platform/qt/RegisteredMessageEvent.h"

namespace {

// COLORREF keeps red in the lowest byte, so these are green, red and dark blue.
constexpr COLORREF kHot = 0x00FF00;
constexpr COLORREF kMarker = 0x0000FF;
constexpr COLORREF kGamma = 0x800000;

}  // namespace

CColorScale::CColorScale(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt reports moves only while a button is down, and no marker would turn hot
    // under a hovering pointer.
    setMouseTracking(true);
    dibBar.Create(szBar, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    dibBar.SetScheme(-2);
    uint8_t* bits = dibBar.GetBits();
    const uint32_t stride = dibBar.GetBytesPerLine();
    // Each pixel holds its column number as colour index, so the bar shows entries 0 to 255 from
    // left to right and a new colour table is enough to change its look.
    for (int y = 0; bits && y < szBar.cy; ++y)
        for (int x = 0; x < szBar.cx; ++x) bits[y * stride + x] = static_cast<uint8_t>(x);
}

CColorScale::~CColorScale() { dibBar.Free(); }

int CColorScale::BarHeight() const { return static_cast<int>(0.67 * height()); }

// Scales the value to a percentage of the width between the margins. In a widget 272 wide with
// margins of 8, value 0 lands at x = 8 and 255 at x = 264.
int CColorScale::MarkerX(int value) const {
    const float span = static_cast<float>(width() - 2 * iMargin);
    return static_cast<int>(span * (static_cast<float>(value) / 2.55f) / 100.0f +
                            static_cast<float>(iMargin));
}

// The gamma percentage runs from the lower marker to the upper one, not along the whole bar: with
// the window 0 to 255, width 272 and margins of 8, 50 percent lands at x = 136.
int CColorScale::GammaX() const {
    const float low = static_cast<float>(iLower) / 2.55f, high = static_cast<float>(iUpper) / 2.55f;
    const float span = static_cast<float>(width() - 2 * iMargin);
    return static_cast<int>(((high - low) * static_cast<float>(iGammaPercent) / 100.0f + low) *
                                span / 100.0f +
                            static_cast<float>(iMargin));
}

// The 1000 is added to the clamped value, so value % 1000 still gives the nearest end for a point
// off the bar. At width 272 and margin 8, x = 263 reads 255 and x = 0 reads 1000. The label area
// below the bar counts as on it.
int CColorScale::PositionToValue(int x, int y) const {
    const int r = width(), b = height();
    // A bar of one pixel or none has no scale: every point reads the bottom of it.
    const int span = r - 2 * iMargin - 1;
    const double v = span > 0 ? static_cast<double>(x - iMargin) * 255.0 / span + 0.5 : 0.0;
    int value = static_cast<int>(std::clamp(v, 0.0, 255.0));
    if (y < 3 || y > b || x < iMargin || x > r - iMargin) value += 1000;
    return value;
}

void CColorScale::RebuildBar() {
    dibBar.SetColorTable(iLower, iUpper, kSchemeKeep, bGammaActive ? iGammaPercent : -1, nullptr);
}

void CColorScale::PostUpdate() const {
    ColorScaleNotice notice;
    notice.scheme = dibBar.GetScheme();
    // A disabled control reports an upper end of 255 and, with a gamma scheme, 50 percent,
    // whatever its own fields hold.
    if (bEnabled) {
        notice.lower = iLower;
        notice.upper = iUpper;
        notice.gamma = bGammaActive ? iGammaPercent : 0;
    } else {
        notice.upper = 255;
        notice.gamma = bGammaActive ? 50 : 0;
    }
    const MessageParams p = EncodeColorScaleNotice(notice);
    // Without an owner the notice goes to Tarvel's own top-level windows only, never to other
    // programs' windows.
    if (pOwner)
        PostRegisteredMessage(pOwner, msgUpdateColorscale, p.wParam, p.lParam);
    else
        BroadcastRegisteredMessage(msgUpdateColorscale, p.wParam, p.lParam);
}

int CColorScale::SetScale(ColorScheme scheme, int lower, int upper, int notify, int gammaPercent) {
    if (upper < lower) return 0;
    if (scheme >= -2) dibBar.SetScheme(scheme);
    // An unusable window, such as one with equal ends, is skipped while the scheme above still
    // applies and the call returns 1.
    if (lower >= 0 && lower < upper && upper <= 255) {
        iLower = lower;
        iUpper = upper;
    }
    // Has to follow SetScheme, because it tests the new scheme: negative ones get the full window
    // unless bKeepWindowForOriginal is set.
    if (dibBar.GetScheme() < 0 && !bKeepWindowForOriginal) {
        iLower = 0;
        iUpper = 255;
    }
    if (bEnabled) {
        bGammaActive = dibBar.GetScheme() == 20 || dibBar.GetScheme() == 21;
        dibBar.SetColorTable(iLower, iUpper, kSchemeKeep, gammaPercent, nullptr);
        update();
    }
    if (notify) PostUpdate();
    return 1;
}

void CColorScale::DrawMarker(QPainter& dc, int which) const {
    const bool gamma = which == 2;
    const int x = gamma ? GammaX() : MarkerX(which == 1 ? iLower : iUpper);
    const bool hot = which == 1 ? bLowerHot : which == 0 ? bUpperHot : bGammaHot;
    const COLORREF colour = hot ? kHot : gamma ? kGamma : kMarker;
    const int lineEnd = BarHeight() - 1;
    dc.setPen(QPen(ColorFromRef(colour), 2, Qt::SolidLine, Qt::FlatCap));
    dc.drawLine(x, 0, x, lineEnd);
    std::string label;
    if (gamma) {
        // The label shows the exponent that maps one half to the marker's fraction: 50 percent
        // gives 1.0 and 25 percent gives 2.0. The range check keeps the logarithm away from zero.
        const double exponent = iGammaPercent >= 1 && iGammaPercent <= 99
                                    ? -std::log(iGammaPercent / 100.0) / 0.69314718
                                    : 1.0;
        label = FormatC("%.1f", exponent);
    } else {
        label = FormatC("%d", which == 1 ? iLower : iUpper);
    }
    dc.setPen(ColorFromRef(gamma ? kGamma : kMarker));
    dc.setFont(PointFont("Arial", 6));
    DrawTextLine(dc, RECT{x - iMargin, lineEnd + 1, x + iMargin, height()}, label,
                 Qt::AlignHCenter);
}

void CColorScale::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CMyMemDC mem(&painter);
    QPainter& dc = *mem.GetDC();
    dc.fillRect(rect(), palette().color(QPalette::Button));
    if (!bEnabled) return;
    dibBar.Draw(dc, POINT{iMargin, 0}, SIZE{width() - 2 * iMargin, BarHeight()}, POINT{0, 0},
                SIZE{0, 0});
    DrawMarker(dc, 1);
    DrawMarker(dc, 0);
    if (bGammaActive) DrawMarker(dc, 2);
}

void CColorScale::mouseMoveEvent(QMouseEvent* event) {
    if (!bKeepWindowForOriginal && (!bEnabled || dibBar.GetScheme() < 0)) {
        ClearHot();
        return;
    }
    const QPoint pt = event->position().toPoint();
    const int v = PositionToValue(pt.x(), pt.y());
    // Drops the off-bar mark, so a drag continues with the clamped value when the pointer leaves
    // the bar.
    const int b = v % 1000;
    if (event->buttons() & Qt::LeftButton) {
        bool changed = false;
        // The hot flags are not re-evaluated while the button is down, so the drag keeps its
        // marker. The strict comparisons keep the lower end below the upper one.
        if (bUpperHot) {
            if (b > iLower && b != iUpper) iUpper = b, changed = true;
        } else if (bLowerHot) {
            if (b < iUpper && b != iLower) iLower = b, changed = true;
        } else if (bGammaActive && bGammaHot && b > iLower && b < iUpper) {
            const int percent = (b - iLower) * 100 / (iUpper - iLower);
            if (percent != iGammaPercent) iGammaPercent = percent, changed = true;
        }
        if (changed) {
            RebuildBar();
            if (bLiveNotify) PostUpdate();
        }
    } else if (v < 256) {
        ClearHot();
        // Gamma is tested first, then lower, then upper, which decides between markers lying close
        // together. With the window 0 to 255 and 50 percent, gamma turns hot for values 125 to
        // 129.
        if (bGammaActive && std::abs(b - iLower - (iUpper - iLower) * iGammaPercent / 100) < 3)
            bGammaHot = 1;
        else if (std::abs(b - iLower) <= 2)
            bLowerHot = 1;
        else
            bUpperHot = std::abs(b - iUpper) < 3;
    } else {
        ClearHot();
    }
    update();
}

void CColorScale::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !bEnabled) return;
    // The starting value lets the release tell whether anything changed. The flags are tested in
    // the same order there, so both look at the same marker.
    if (bUpperHot)
        iDragStart = iUpper;
    else if (bLowerHot)
        iDragStart = iLower;
    else if (bGammaActive && bGammaHot)
        iDragStart = iGammaPercent;
    else
        return;
    bDragging = 1;
    grabMouse();
}

void CColorScale::mouseReleaseEvent(QMouseEvent* event) {
    if (QWidget::mouseGrabber() == this) releaseMouse();
    if (event->button() == Qt::RightButton) {
        const bool held = (event->buttons() & Qt::LeftButton) ||
                          (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        // Only a plain right-click asks the owner: a running drag, a hot upper marker, a held left
        // button, Shift or Ctrl suppresses it.
        if (!bDragging && !bUpperHot && !held && pOwner)
            PostRegisteredMessage(pOwner, msgChangeColorscale, 1, 0);
        return;
    }
    if (event->button() != Qt::LeftButton || !bDragging) return;
    bDragging = 0;
    const int value = bUpperHot ? iUpper : bLowerHot ? iLower : iGammaPercent;
    // With live notices the moves have already reported each change, so only the other mode posts
    // here.
    if (!bLiveNotify && value != iDragStart) PostUpdate();
    const QPoint pt = event->position().toPoint();
    if (PositionToValue(pt.x(), pt.y()) >= 1000) {
        ClearHot();
        update();
    }
}

// Qt sends this event in place of the second press, so no drag starts. The notice goes out even if
// the value was already at its reset position and regardless of bLiveNotify.
void CColorScale::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (bLowerHot)
        iLower = 0;
    else if (bUpperHot)
        iUpper = 255;
    else if (bGammaHot && bGammaActive)
        iGammaPercent = 50;
    else if (!bGammaHot)
        return;
    update();
    PostUpdate();
}
