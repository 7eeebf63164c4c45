#pragma once

#include "common/core/MessagingSubscriberComponent.h"
#include "game/messages/AdCountIncreasedMessage.h"

namespace Engine {
class ParticleSystem;
}

namespace Assets::Scripts::Components {

// Throws out a burst of particles each time a reward raises the count: what the player sees of a
// reward at the button that earned it.
class RewardBurst : public Engine::Cloneable<RewardBurst, Common::Scripts::Messaging::SingleMessageSubscriberComponent<
                                                              Models::Messages::AdCountIncreasedMessage>> {
public:
    // Scene data: plays from the start at each reward.
    Engine::ParticleSystem* burst = nullptr;

    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    void OnMessage(const Models::Messages::AdCountIncreasedMessage& message) override;
};

} // namespace Assets::Scripts::Components
