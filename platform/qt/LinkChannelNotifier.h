#pragma once
// Hands the records that reach a link channel to the event loop: whenever the channel's socket
// has datagrams, every acceptable record waiting is passed to the receiver in arrival order.
#include <QObject>
#include <functional>

#include "platform/link_channel.h"

class QSocketNotifier;

class LinkChannelNotifier : public QObject {
public:
    using Receiver = std::function<void(const LinkRecordBytes&)>;

    // The channel must outlive the notifier; a channel that is not open is never watched.
    LinkChannelNotifier(LinkChannel& channel, Receiver receiver, QObject* parent = nullptr);

private:
    void Drain();

    LinkChannel& channel_;
    Receiver receiver_;
    QSocketNotifier* notifier_ = nullptr;
};
