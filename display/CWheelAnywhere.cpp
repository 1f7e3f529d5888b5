/*
 * Redirects wheel events through an application event filter: when the pointer is over a widget
 * that is neither the receiver nor inside it, that widget gets a copy and the original stops. Each
 * object owns its filter, but the target thread is one variable for the process, set by the last
 * call to Enable.
 */
#include "display/CWheelAnywhere.h"

#include <QApplication>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

namespace {

QThread* targetThread = nullptr;  // whose windows may receive redirected wheel events

class WheelFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The copy sent below passes through this filter too; the flag lets it through instead of
        // having it redirected again.
        if (redirecting_ || event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* under = QApplication::widgetAt(wheel->globalPosition().toPoint());
        auto* receiver = static_cast<QWidget*>(watched);
        // Qt passes an ignored wheel event up to the parents: that is still the window under
        // the pointer.
        if (!under || under == receiver || receiver->isAncestorOf(under) ||
            under->thread() != targetThread)
            return false;
        // Only the local position is recomputed, for the new receiver; the other values are
        // carried over.
        QWheelEvent copy(under->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                         wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                         wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        redirecting_ = true;
        QApplication::sendEvent(under, &copy);
        redirecting_ = false;
        return true;
    }

private:
    bool redirecting_ = false;
};

}  // namespace

CWheelAnywhere::~CWheelAnywhere() { Enable(false); }

bool CWheelAnywhere::Enable(bool on) {
    if (on) {
        targetThread = QThread::currentThread();
        if (!pFilter) {
            pFilter = std::make_unique<WheelFilter>();
            qApp->installEventFilter(pFilter.get());
        }
    } else {
        // Destroying the filter also removes it from the application.
        pFilter.reset();
        targetThread = nullptr;
    }
    return pFilter != nullptr;
}
