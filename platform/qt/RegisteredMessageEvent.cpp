/*
 * Carries a registered message to a Qt object as a custom event. A send builds the event on the
 * stack and reads its result after delivery, while a post hands a heap event to Qt's queue.
 */
#include "platform/qt/RegisteredMessageEvent.h"

#include <QApplication>
#include <QWidget>

RegisteredMessageEvent::RegisteredMessageEvent(uint32_t id, WPARAM wParam, LPARAM lParam)
    : QEvent(EventType()), id(id), wParam(wParam), lParam(lParam) {}

QEvent::Type RegisteredMessageEvent::EventType() {
    // Registered once, on the first call, since each registerEventType() call would give another
    // number.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

LRESULT SendRegisteredMessage(QObject* target, uint32_t id, WPARAM wParam, LPARAM lParam) {
    if (!target) return 0;
    RegisteredMessageEvent message(id, wParam, lParam);
    QCoreApplication::sendEvent(target, &message);
    return message.result;
}

bool PostRegisteredMessage(QObject* target, uint32_t id, WPARAM wParam, LPARAM lParam) {
    if (!target) return false;
    // Must come from new, because the event queue takes ownership and deletes the event after
    // delivery.
    QCoreApplication::postEvent(target, new RegisteredMessageEvent(id, wParam, lParam));
    return true;
}

// Each window gets an event of its own, as Qt deletes each one separately.
void BroadcastRegisteredMessage(uint32_t id, WPARAM wParam, LPARAM lParam) {
    for (QWidget* window : QApplication::topLevelWidgets())
        PostRegisteredMessage(window, id, wParam, lParam);
}
