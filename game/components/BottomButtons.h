#pragma once

#include "common/core/MessagingSubscriberComponent.h"
#include "game/components/WatchButton.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Animator;
}

namespace Assets::Scripts::Components {

// The bottom bar; opens with the interface.
class BottomButtons : public Common::Scripts::Messaging::MessagingSubscriberComponent, public InitializableRoutine {
public:
    static constexpr std::string_view OpenedTrigger = "Opened";

    const std::vector<std::string>& SubscribedMessages() const override;
    void Notify(const Common::Scripts::Messaging::IHubMessage& message) override;

protected:
    Engine::Routine InitializeRoutine() override;

private:
    Engine::Animator* animator = nullptr;
};

} // namespace Assets::Scripts::Components
