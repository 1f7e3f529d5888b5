/*
 * Connects a curve display to Qt: paint, resize and mouse events are converted to plain points and
 * flags and passed to the class's own Draw, Layout and button handlers. Notify sends the resulting
 * notices out as registered messages, and ShowReadOut feeds the tooltip. SaveAsBitmap reuses Draw
 * on an off-screen image, so the saved picture follows the same drawing path as the screen.
 */
#include "display/CCurveWin.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/CMyMemDC.h"
#include "display/engine/CDib.h"
#include "platform/ReplacingFile.h"
#include "platform/qt/RegisteredMessageEvent.h"

namespace {

// The last pointer position a curve window's read-out looked at, shared by all of them, so
// that a pointer resting over two stacked windows does not make their tips fight.
QPoint lastTooltipPos(-1, -1);

POINT PointOf(const QPointF& p) {
    return POINT{static_cast<int32_t>(p.x()), static_cast<int32_t>(p.y())};
}

uint32_t MessageOf(CurveNotice::Kind kind) {
    switch (kind) {
    case CurveNotice::UpdateMinMax:
        return msgCwUpdateMinmax;
    case CurveNotice::UpdateHorzRule:
        return msgCwUpdateHorzrule;
    case CurveNotice::AskHorzRule:
        return msgCwAskHorzrule;
    }
    return 0;
}

}  // namespace

CCurveWin::CCurveWin(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Qt then no longer clears the background before a paint event, so painting has to cover the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CCurveWin::~CCurveWin() = default;

void CCurveWin::EnableTooltip() {
    bTooltip = 1;
    tooltip.Create(this);
    tooltip.SetBkColor(QColor(0, 0xFF, 0));
}

void CCurveWin::Notify(const CurveNotice& notice) {
    const uint32_t id = MessageOf(notice.kind);
    const WPARAM w = WParamOf(notice.wParam);
    const LPARAM l = static_cast<LPARAM>(notice.lParam);
    if (pOwner)
        PostRegisteredMessage(pOwner, id, w, l);
    else if (notice.kind != CurveNotice::AskHorzRule)
        BroadcastRegisteredMessage(id, w, l);
}

void CCurveWin::ShowReadOut(const QPoint& globalPos) {
    // The same screen position as last time leaves the tip alone, even when another curve window
    // recorded it.
    if (!bTooltip || globalPos == lastTooltipPos) return;
    lastTooltipPos = globalPos;
    tooltip.SetText(strReadOut);
}

void CCurveWin::paintEvent(QPaintEvent*) {
    QPainter target(this);
    CMyMemDC dc(&target);
    if (QPainter* p = dc.GetDC()) Draw(*p);
}

void CCurveWin::resizeEvent(QResizeEvent* event) {
    Layout(width(), height());
    QWidget::resizeEvent(event);
}

void CCurveWin::mouseMoveEvent(QMouseEvent* event) {
    if (bTooltip) tooltip.bActive = 1;
    const bool left = event->buttons() & Qt::LeftButton;
    // Runs before the read-out, so that the tip shows the text as it stands after this move.
    MouseMove(PointOf(event->position()), left);
    if (!bSelection && bMarkers && bMarkersEditable && !left)
        ShowReadOut(event->globalPosition().toPoint());
}

void CCurveWin::mousePressEvent(QMouseEvent* event) {
    tooltip.Hide();
    if (event->button() == Qt::LeftButton) LButtonDown(PointOf(event->position()));
}

void CCurveWin::mouseReleaseEvent(QMouseEvent* event) {
    tooltip.Hide();
    const POINT point = PointOf(event->position());
    if (event->button() == Qt::LeftButton) {
        LButtonUp(point);
    } else if (event->button() == Qt::RightButton) {
        // On a release, buttons() lists those still down, so this tells whether the left one is
        // held during a right-click.
        const bool left = event->buttons() & Qt::LeftButton;
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        RButtonUp(point, left, ctrl);
    }
}

// Qt sends this instead of the second press, so LButtonDown is not called for it, though LButtonUp
// still follows on the release.
void CCurveWin::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    LButtonDblClk();
    emit doubleClicked();
}

int CCurveWin::SaveAsBitmap(const char* path) {
    if (curveSet.curves.empty()) return 0;
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(palette().color(QPalette::Base));
    {
        QPainter p(&picture);
        Draw(p);
    }
    CDib dib;
    dib.Create(SIZE{picture.width(), picture.height()}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    uint8_t* bits = dib.GetBits();
    if (!bits) return 0;
    // DIB rows are padded to a multiple of four bytes: 5 pixels of 3 bytes take 16, not 15, so
    // rows are addressed by the stride.
    const uint32_t stride = dib.GetBytesPerLine();
    // DIB rows are bottom-up, pixels blue, green, red: the first three bytes of each 32-bit pixel.
    for (int y = 0; y < picture.height(); ++y) {
        // With 100 rows, DIB row 0 takes picture row 99. The source steps 4 bytes per pixel and
        // skips the unused fourth.
        const uchar* src = picture.constScanLine(picture.height() - 1 - y);
        uint8_t* dst = bits + static_cast<size_t>(y) * stride;
        for (int x = 0; x < picture.width(); ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    ReplacingFile file;
    if (file.Create(path) != 0) return 0;
    // Commit is reached only after the whole bitmap was written; a failure of either step returns
    // 0.
    if (!dib.SaveBmp(file) || file.Commit(false) != 0) return 0;
    return 1;
}
