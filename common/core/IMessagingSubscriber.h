#pragma once

#include "common/core/IHubMessage.h"

#include <string>
#include <vector>

namespace Assets::Common::Scripts::Messaging {

class IMessagingSubscriber {
public:
    virtual ~IMessagingSubscriber() = default;
    // Message class names; read when subscribing and when unsubscribing.
    virtual const std::vector<std::string>& SubscribedMessages() const = 0;
    // Tests the message's class and ignores the ones it does not handle.
    virtual void Notify(const IHubMessage& message) = 0;
};

} // namespace Assets::Common::Scripts::Messaging
