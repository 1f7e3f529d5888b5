/*
 * Shows a short text in a small window below the cursor. Create enters the tooltip in a shared
 * list; the first entry installs the application event filter and the removal of the last one
 * destroys it. Once the owner has set bActive, SetText measures, places and shows the window. When
 * the mouse leaves the owner, the filter calls Hide, which clears bActive, so the owner must set
 * it again before another text can show.
 */
#include "display/CTrackTooltip.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The tooltip's window: paints its owner object's text on its colours.
class TooltipWindow : public QWidget {
public:
    explicit TooltipWindow(const CTrackTooltip& tip)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), tip_(tip) {
        // Showing the tooltip must not take the activation away from the window being worked in.
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter dc(this);
        dc.setBrush(tip_.crBack);
        dc.setPen(QPen(tip_.crText, 0));
        // A one-pixel pen paints one pixel beyond the rectangle's width and height, so the box is
        // made smaller to keep its right and bottom edges inside the window.
        const QRect box = rect().adjusted(0, 0, -1, -1);
        if (tip_.bRoundCorners)
            dc.drawRoundedRect(box, 2, 2);
        else
            dc.drawRect(box);
        dc.setFont(font());
        dc.drawText(rect().adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                    QString::fromLatin1(tip_.Text()));
    }

private:
    const CTrackTooltip& tip_;
};

std::vector<CTrackTooltip*>& LiveTooltips() {
    static std::vector<CTrackTooltip*> list;
    return list;
}

// Hides an owner's tooltip when the mouse leaves the owner, unless a window holds the mouse.
class LeaveFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Leave && !QWidget::mouseGrabber()) {
            for (CTrackTooltip* tip : LiveTooltips())
                if (tip->pOwner == watched) {
                    tip->Hide();
                    break;
                }
        }
        // The filter only watches; the event still goes to its receiver.
        return false;
    }
};

std::unique_ptr<LeaveFilter>& Filter() {
    static std::unique_ptr<LeaveFilter> filter;
    return filter;
}

}  // namespace

CTrackTooltip::CTrackTooltip()
    : crBack(QToolTip::palette().color(QPalette::ToolTipBase)),
      crText(QToolTip::palette().color(QPalette::ToolTipText)),
      font(QApplication::font()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        szVirtualScreen = screen->virtualSize();
}

CTrackTooltip::~CTrackTooltip() {
    Detach();
    pWnd.reset();
}

bool CTrackTooltip::FilterInstalled() { return Filter() != nullptr; }

bool CTrackTooltip::Create(QWidget* owner) {
    // Takes an earlier entry out of the list first, so the tooltip is never listed twice. This
    // also clears bActive, so the owner has to set it after Create.
    Detach();
    pWnd = std::make_unique<TooltipWindow>(*this);
    pWnd->setFont(font);
    pWnd->setGeometry(0, 0, 0, 0);
    pOwner = owner;
    // Tested before this tooltip is added, as only the first entry installs the filter.
    if (LiveTooltips().empty()) {
        Filter() = std::make_unique<LeaveFilter>();
        qApp->installEventFilter(Filter().get());
    }
    LiveTooltips().push_back(this);
    return pWnd != nullptr;
}

void CTrackTooltip::Detach() {
    auto& list = LiveTooltips();
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
        list.erase(it);
        if (list.empty()) Filter().reset();  // a destroyed filter is removed from the application
    }
    pOwner = nullptr;
    szText[0] = '\0';
    bActive = 0;
}

void CTrackTooltip::SetText(const std::string& text) {
    if (!pWnd || !bActive) return;
    // Longer text is cut to 511 bytes to leave room for the terminator.
    const size_t n = std::min(text.size(), sizeof szText - 1);
    std::memcpy(szText, text.data(), n);
    szText[n] = '\0';
    // An empty text hides the window but leaves bActive set, unlike Hide, so the next text shows
    // at once.
    if (n == 0) {
        if (!QWidget::mouseGrabber()) pWnd->hide();
        return;
    }
    if (!pOwner) return;
    QPoint at = QCursor::pos();
    // Moves to just below the cursor's picture: a pointer at y 300 with its hot spot at 8 gives
    // 300 + 32 - 8 = 324.
    at.ry() += szCursor.height() - pOwner->cursor().hotSpot().y();
    const QSize textSize = QFontMetrics(font).size(Qt::TextSingleLine, QString::fromLatin1(szText));
    const QSize size(textSize.width() + 8, textSize.height() + 4);
    if (at.x() + size.width() > szVirtualScreen.width())
        at.setX(szVirtualScreen.width() - size.width());
    // Flips the window above the cursor: from 324, a height of 20 gives 324 - 52 = 272, and the
    // window ends at 292, where the picture begins.
    if (at.y() + size.height() > szVirtualScreen.height())
        at.ry() -= szCursor.height() + size.height();
    pWnd->setGeometry(QRect(at, size));
    if (!pWnd->isVisible()) pWnd->show();
    pWnd->update();
}

void CTrackTooltip::Hide() {
    if (!pWnd || !bActive || QWidget::mouseGrabber()) return;
    // Read before hiding, in global coordinates; the owner then repaints the part the tooltip
    // covered.
    const QRect covered = pWnd->geometry();
    pWnd->hide();
    bActive = 0;
    if (pOwner) pOwner->update(QRect(pOwner->mapFromGlobal(covered.topLeft()), covered.size()));
}
