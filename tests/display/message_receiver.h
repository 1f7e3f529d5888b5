#pragma once
// A window that logs the registered messages that reach it, for tests of windows that notify
// their owner or parent.
#include <QWidget>
#include <tuple>
#include <vector>

#include "platform/qt/RegisteredMessageMap.h"

namespace tq::test {

class MessageReceiver : public QWidget {
public:
    using QWidget::QWidget;
    bool event(QEvent* e) override { return map.Dispatch(e) || QWidget::event(e); }

    // Logs every arrival of `id` with its parameters.
    void Log(uint32_t id) {
        map.Add(id, [this, id](WPARAM w, LPARAM l) {
            log.emplace_back(id, w, l);
            return 0;
        });
    }

    RegisteredMessageMap map;
    std::vector<std::tuple<uint32_t, WPARAM, LPARAM>> log;
};

}  // namespace tq::test
