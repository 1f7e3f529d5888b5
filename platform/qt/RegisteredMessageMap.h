#pragma once
// A receiver's table from registered message id to handler. A window keeps one and asks it
// first in its event() override:
//     bool event(QEvent* e) override { return messages_.Dispatch(e) || QWidget::event(e); }
// Messages without an entry are left to the base class, which ignores them.
#include <QEvent>
#include <functional>
#include <unordered_map>

#include "platform/registered_messages.h"

class RegisteredMessageMap {
public:
    using Handler = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;

    void Add(uint32_t id, Handler handler) { handlers_[id] = std::move(handler); }

    // True when the event is a registered message with an entry here: the handler has run and
    // its result is in the event.
    bool Dispatch(QEvent* event) const;

private:
    std::unordered_map<uint32_t, Handler> handlers_;
};
