#pragma once
// Delivery of registered window messages (platform/registered_messages.h) to Qt objects: the
// message travels as a RegisteredMessageEvent, sent (handled before the call returns, with the
// handler's result) or posted (handled later by the event loop, in the order of posting).
// Receivers dispatch it by id, usually through a RegisteredMessageMap.
#include <QEvent>

#include "platform/registered_messages.h"

class QObject;

class RegisteredMessageEvent : public QEvent {
public:
    RegisteredMessageEvent(uint32_t id, WPARAM wParam, LPARAM lParam);

    // The one event type of every registered message.
    static QEvent::Type EventType();

    uint32_t id;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;  // set by the handler; what a send returns
};

// Handles the message at once and returns the handler's result; 0 when there is no target or
// the target does not handle it.
LRESULT SendRegisteredMessage(QObject* target, uint32_t id, WPARAM wParam, LPARAM lParam);

// Queues the message for the target; false when there is no target.
bool PostRegisteredMessage(QObject* target, uint32_t id, WPARAM wParam, LPARAM lParam);

// Queues the message for every top-level window. Windows of other programs are not reached:
// this stands for a broadcast to the desktop, which only Tarvel's own windows understand.
void BroadcastRegisteredMessage(uint32_t id, WPARAM wParam, LPARAM lParam);
