/*
 * Connects scene components to the hub held by the container: Initialize stores the hub and
 * subscribes, and OnDestroy uses the stored pointer to leave.
 */
#include "common/core/MessagingSubscriberComponent.h"

#include "common/core/DiContainer.h"

namespace Assets::Common::Scripts::Messaging {

using Systems::DiContainer;

void MessagingSubscriberComponent::Initialize() {
    messagingHub = &DiContainer::Resolve<MessagingHub>();
    messagingHub->Subscribe(*this);
}

void MessagingSubscriberComponent::OnDestroy() {
    if (messagingHub) messagingHub->UnSubscribe(*this);
}

Engine::Routine UnDestroyableMessagingSubscriberComponent::Initialize() {
    messagingHub = &DiContainer::Resolve<MessagingHub>();
    messagingHub->Subscribe(*this);
    co_await Engine::NextFrame{};
}

void UnDestroyableMessagingSubscriberComponent::OnDestroy() {
    // The pointer is still null if the object is destroyed before its initialisation routine has
    // run.
    if (messagingHub) messagingHub->UnSubscribe(*this);
    UndDestroyableComponent::OnDestroy();
}

} // namespace Assets::Common::Scripts::Messaging
