/*
 * Paints the caption of a control bar, a colour band with the title and a close button, and has
 * the bar close when the button is pressed and released. CloseButtonRect serves both painting and
 * hit testing, so the two agree. Mouse events that do not concern the button are ignored, which
 * makes Qt pass them on to the parent bar. active_, hot_ and pushed_ select the look, and a change
 * in them requests a repaint.
 */
#include "shell/CBarCaption.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include "shell/CSizingControlBar.h"

namespace {

// The caption colours of the classic desktop, from the band's start to its end.
constexpr QRgb kActive1 = qRgb(0, 84, 227);
constexpr QRgb kActive2 = qRgb(61, 149, 255);
constexpr QRgb kInactive1 = qRgb(122, 150, 223);
constexpr QRgb kInactive2 = qRgb(157, 185, 235);

constexpr int kBorder = 5;  // the docked bar's inner margin
constexpr int kButtonSize = 11;

}  // namespace

QString CaptionFontFace() {
    return QFontDatabase::families().contains(QStringLiteral("Tahoma")) ? QStringLiteral("Tahoma")
                                                                        : QStringLiteral("Arial");
}

CBarCaption::CBarCaption(CSizingControlBar* bar) : QWidget(bar), bar_(bar) {
    // Without tracking, moves arrive only while a button is held and the hover look would not
    // appear.
    setMouseTracking(true);
    connect(qApp, &QApplication::focusChanged, this, [this] { FollowFocus(); });
}

QSize CBarCaption::sizeHint() const {
    return QSize(kBorder * 2 + kButtonSize, kBorder + kCaptionHeight + 1);
}

QRect CBarCaption::CloseButtonRect() const {
    // At a width of 200 the button starts at x = 183 and y = 4.
    return QRect(width() - kBorder - kButtonSize - 1, kBorder - 1, kButtonSize, kButtonSize);
}

void CBarCaption::FollowFocus() {
    const QWidget* focus = QApplication::focusWidget();
    const bool active = focus != nullptr && bar_->isAncestorOf(focus);
    // Focus moves often, so a repaint is requested only when the state flips.
    if (active == active_) return;
    active_ = active;
    update();
}

void CBarCaption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect button = CloseButtonRect();
    // The band: 64 steps from the caption colour to its gradient colour, left to right.
    const QRect band(kBorder, kBorder - 2, std::max(0, button.left() - 3 - kBorder),
                     kButtonSize + 2);
    const QColor c1(active_ ? kActive1 : kInactive1);
    const QColor c2(active_ ? kActive2 : kInactive2);
    for (int i = 0; i < 64; ++i) {
        // Integer bounds make the steps meet without gaps: in a band 100 wide, step 0 covers 0 to
        // 1 and step 1 covers 1 to 3. Bands narrower than 64 leave some steps empty.
        const int x0 = band.left() + i * band.width() / 64;
        const int x1 = band.left() + (i + 1) * band.width() / 64;
        if (x1 <= x0) continue;
        // The weights add up to 64, so the shift by 6 divides them out. Step 0 is exactly c1; step
        // 63 stops just short of c2, with active red at 60 of 61.
        const QColor c((c1.red() * (64 - i) + c2.red() * i) >> 6,
                       (c1.green() * (64 - i) + c2.green() * i) >> 6,
                       (c1.blue() * (64 - i) + c2.blue() * i) >> 6);
        painter.fillRect(QRect(x0, band.top(), x1 - x0, band.height()), c);
    }
    QFont font(CaptionFontFace());
    font.setPointSizeF(8.5);
    painter.setFont(font);
    painter.setPen(active_ ? QColor(Qt::white) : QColor(216, 228, 248));
    // Keeps a long title from running into the button.
    painter.setClipRect(band);
    painter.drawText(band.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     bar_->windowTitle());
    painter.setClipping(false);
    // The close button: sunken while pushed, raised while the mouse is over it.
    const QColor light = palette().light().color();
    const QColor shadow = palette().dark().color();
    if (pushed_ || hot_) {
        painter.setPen(pushed_ ? shadow : light);
        painter.drawLine(button.topLeft(), button.topRight());
        painter.drawLine(button.topLeft(), button.bottomLeft());
        painter.setPen(pushed_ ? light : shadow);
        painter.drawLine(button.bottomLeft(), button.bottomRight());
        painter.drawLine(button.topRight(), button.bottomRight());
    }
    painter.setPen(QPen(palette().buttonText().color(), 1.5));
    const QRect cross = button.adjusted(3, 3, -3, -3);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void CBarCaption::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        CloseButtonRect().contains(event->position().toPoint())) {
        pushed_ = true;
        update();
        return;
    }
    event->ignore();
}

// Releasing away from the button cancels the press without closing.
void CBarCaption::mouseReleaseEvent(QMouseEvent* event) {
    if (!pushed_) {
        event->ignore();
        return;
    }
    pushed_ = false;
    update();
    if (CloseButtonRect().contains(event->position().toPoint())) bar_->CloseByButton();
}

void CBarCaption::mouseMoveEvent(QMouseEvent* event) {
    const bool hot = CloseButtonRect().contains(event->position().toPoint());
    if (hot != hot_) {
        hot_ = hot;
        update();
    }
    // While the button is pushed, moves stay here and do not reach the bar.
    if (!pushed_) event->ignore();
}

void CBarCaption::mouseDoubleClickEvent(QMouseEvent* event) { event->ignore(); }

void CBarCaption::leaveEvent(QEvent*) {
    if (!hot_) return;
    hot_ = false;
    update();
}
