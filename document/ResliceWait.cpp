/*
 * Keeps a nested event loop running on the user-interface thread while the worker reslices. The
 * application-wide event filter is installed only around that loop, so navigation messages and
 * stop clicks are handled specially for just that time. Finish sets a flag and queues a quit, and
 * between them they end the wait whichever side comes first.
 */
#include "document/ResliceWait.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>
#include <thread>

#include "core/window_messages.h"
#include "platform/qt/RegisteredMessageEvent.h"

ResliceWait::ResliceWait(std::atomic<int32_t>& stop, std::vector<QObject*> watched)
    : stop_(stop), watched_(std::move(watched)) {}

ResliceWait::~ResliceWait() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

void ResliceWait::Run() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || finished_.load()) return;
    application->installEventFilter(this);
    loop_.exec();
    application->removeEventFilter(this);
}

void ResliceWait::Finish() {
    // Set before the quit is queued, so a Run that starts later returns without entering the loop.
    finished_.store(true);
    // Queued: the loop belongs to the user-interface thread; a quit posted before the loop runs
    // is taken by its first pass.
    QMetaObject::invokeMethod(&loop_, "quit", Qt::QueuedConnection);
}

bool ResliceWait::eventFilter(QObject* watched, QEvent* event) {
    // Returning true drops the message; it is not replayed after the wait.
    if (event->type() == RegisteredMessageEvent::EventType() &&
        static_cast<RegisteredMessageEvent*>(event)->id == msgUpdateImageView)
        return true;
    const bool rightUp =
        event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
    if (rightUp && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
        std::find(watched_.begin(), watched_.end(), watched) != watched_.end()) {
        stop_.exchange(1);
        std::this_thread::yield();
    }
    // The click still reaches its window.
    return false;
}
