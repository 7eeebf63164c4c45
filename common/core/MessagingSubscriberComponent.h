#pragma once

#include "common/core/IInitializable.h"
#include "common/core/IMessagingSubscriber.h"
#include "common/core/MessagingHub.h"
#include "common/core/UndDestroyableComponent.h"
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace Assets::Common::Scripts::Messaging {

// A scene subscriber: subscribes when it first becomes active, leaves when destroyed.
class MessagingSubscriberComponent : public Engine::Component, public IMessagingSubscriber {
protected:
    MessagingSubscriberComponent() = default;
    // A copy is a new subscriber: it has no hub until it starts.
    MessagingSubscriberComponent(const MessagingSubscriberComponent& other)
        : Engine::Component(other), IMessagingSubscriber(other) {}

    void OnStart() override { Initialize(); }
    // Looks up the hub and subscribes; derived classes may extend it and call this first.
    virtual void Initialize();
    void OnDestroy() override;

    MessagingHub* messagingHub = nullptr;
};

// A scene subscriber to one message class, routed by its name: OnMessage runs for each one sent.
template <class TMessage>
class SingleMessageSubscriberComponent : public MessagingSubscriberComponent {
public:
    const std::vector<std::string>& SubscribedMessages() const override {
        static const std::vector<std::string> names{std::string(TMessage::ClassName)};
        return names;
    }
    void Notify(const IHubMessage& message) override {
        if (message.GetClassName() == TMessage::ClassName) OnMessage(static_cast<const TMessage&>(message));
    }

protected:
    SingleMessageSubscriberComponent() = default;
    SingleMessageSubscriberComponent(const SingleMessageSubscriberComponent&) = default;

    virtual void OnMessage(const TMessage& message) = 0;
};

// A persistent scene subscriber that subscribes in the first step of its initialisation routine.
class UnDestroyableMessagingSubscriberComponent : public Components::UndDestroyableComponent,
                                                  public Contracts::IInitializable,
                                                  public IMessagingSubscriber {
public:
    Engine::Routine Initialize() override;

protected:
    void OnDestroy() override;

    MessagingHub* messagingHub = nullptr;
};

} // namespace Assets::Common::Scripts::Messaging
