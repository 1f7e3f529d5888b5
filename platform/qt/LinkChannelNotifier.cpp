/*
 * Watches an open channel's descriptor and, on each activation, receives records until none comes
 * back, calling the receiver directly for each, so a slow receiver holds up the event loop.
 */
#include "platform/qt/LinkChannelNotifier.h"

#include <QSocketNotifier>

LinkChannelNotifier::LinkChannelNotifier(LinkChannel& channel, Receiver receiver, QObject* parent)
    : QObject(parent), channel_(channel), receiver_(std::move(receiver)) {
    if (!channel_.IsOpen()) return;
    notifier_ = new QSocketNotifier(channel_.Descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

void LinkChannelNotifier::Drain() {
    while (const auto record = channel_.Receive()) receiver_(*record);
}
