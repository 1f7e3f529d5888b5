/*
 * Runs the waiting events, then the deferred deletions that processEvents leaves pending.
 */
#include "platform/qt/PumpPendingMessages.h"

#include <QCoreApplication>
#include <QEvent>

void PumpPendingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
