#pragma once

#include "common/core/IDisposable.h"
#include "common/core/MessagingHub.h"

#include <string>
#include <vector>

namespace Assets::Common::Scripts::Messaging {

// A plain subscriber: subscribed from its constructor (with the complete name list its derived class
// passes up) until Dispose. Destruction disposes too, so the hub never keeps a dangling subscriber;
// the hub must outlive it.
class MessagingSubscriber : public IMessagingSubscriber, public Contracts::IDisposable {
public:
    MessagingSubscriber(const MessagingSubscriber&) = delete;
    MessagingSubscriber& operator=(const MessagingSubscriber&) = delete;
    ~MessagingSubscriber() override;

    void Dispose() override;
    const std::vector<std::string>& SubscribedMessages() const override { return subscribedMessages; }

protected:
    MessagingSubscriber(MessagingHub& hub, std::vector<std::string> messageNames);

    MessagingHub& messagingHub;

private:
    std::vector<std::string> subscribedMessages;
    bool subscribed = false;
};

} // namespace Assets::Common::Scripts::Messaging
