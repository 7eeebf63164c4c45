#pragma once

#include "common/core/IHubMessage.h"
#include "common/core/IMessagingSubscriber.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Assets::Common::Scripts::Messaging {

// Synchronous publish/subscribe by message class name, on the frame thread.
class MessagingHub {
public:
    using Observer = std::function<void(const IHubMessage&)>;

    MessagingHub() = default;
    MessagingHub(const MessagingHub&) = delete;
    MessagingHub& operator=(const MessagingHub&) = delete;

    void Subscribe(IMessagingSubscriber& newSubscriber);
    void UnSubscribe(IMessagingSubscriber& toRemoveSubscriber);
    // Returns once every subscriber of the message's class name has been notified, in subscription
    // order. A subscriber's error propagates to the sender and ends the delivery; so does a change of
    // the collection being delivered.
    void Send(const IHubMessage& message);

    // Sees every sent message before delivery, whether or not anyone subscribed; delivery is unchanged.
    void SetObserver(Observer value) { observer = std::move(value); }

private:
    struct Subscribers {
        bool exists = false; // created at the first subscription, never removed
        std::uint64_t version = 0;
        std::vector<IMessagingSubscriber*> list;
    };
    Subscribers& EntryFor(std::size_t id);

    std::vector<Subscribers> subcribers; // by routing id
    Observer observer;
};

} // namespace Assets::Common::Scripts::Messaging
