/*
 * Finds the handler for a registered-message event by id and stores what it returns in the event,
 * where SendRegisteredMessage reads it.
 */
#include "platform/qt/RegisteredMessageMap.h"

#include "platform/qt/RegisteredMessageEvent.h"

bool RegisteredMessageMap::Dispatch(QEvent* event) const {
    if (event->type() != RegisteredMessageEvent::EventType()) return false;
    // The cast relies on the type check above.
    auto* message = static_cast<RegisteredMessageEvent*>(event);
    auto found = handlers_.find(message->id);
    if (found == handlers_.end()) return false;
    message->result = found->second(message->wParam, message->lParam);
    return true;
}
