#pragma once

#include "common/core/MessagingSubscriberComponent.h"
#include "game/components/InitializableRoutine.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Animator;
}

namespace Assets::Scripts::Components {

// A part of the interface that opens with it: its animator gets OpenedTrigger when the start
// sequence opens the interface.
class OpensWithInterface : public Common::Scripts::Messaging::MessagingSubscriberComponent,
                           public InitializableRoutine {
public:
    static constexpr std::string_view OpenedTrigger = "Opened";

    const std::vector<std::string>& SubscribedMessages() const override;
    void Notify(const Common::Scripts::Messaging::IHubMessage& message) override;

protected:
    // The first step of a derived initialisation routine: subscribes (the hub ignores a repeat)
    // and finds the animator on this object.
    void InitializeOpening();

    Engine::Animator* animator = nullptr;
};

} // namespace Assets::Scripts::Components
