/*
 * Ties a hub subscription to an object's lifetime: the constructor subscribes, and Dispose, which
 * the destructor also runs, unsubscribes at most once thanks to a flag.
 */
#include "common/core/MessagingSubscriber.h"

namespace Assets::Common::Scripts::Messaging {

MessagingSubscriber::MessagingSubscriber(MessagingHub& hub, std::vector<std::string> messageNames)
    : messagingHub(hub), subscribedMessages(std::move(messageNames)) {
    messagingHub.Subscribe(*this);
    subscribed = true;
}

MessagingSubscriber::~MessagingSubscriber() { MessagingSubscriber::Dispose(); }

void MessagingSubscriber::Dispose() {
    if (!subscribed) return;
    subscribed = false;
    messagingHub.UnSubscribe(*this);
}

} // namespace Assets::Common::Scripts::Messaging
