#pragma once

#include "common/core/MessagingSubscriberComponent.h"

#include <string>
#include <vector>

namespace Engine {
class ParticleSystem;
}

namespace Assets::Scripts::Components {

// Throws out a burst of particles each time a reward raises the count: what the player sees of a
// reward at the button that earned it.
class RewardBurst : public Engine::Cloneable<RewardBurst, Common::Scripts::Messaging::MessagingSubscriberComponent> {
public:
    // Scene data: plays from the start at each reward.
    Engine::ParticleSystem* burst = nullptr;

    const std::vector<std::string>& SubscribedMessages() const override;
    void Notify(const Common::Scripts::Messaging::IHubMessage& message) override;
};

} // namespace Assets::Scripts::Components
