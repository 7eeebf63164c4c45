#pragma once

#include "common/CommonDeclarations.h"
#include "common/core/IMessagingSubscriber.h"
#include "game/components/Entity.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Animator;
class ParticleSystem;
class Transform;
} // namespace Engine

namespace Assets::Scripts::Components {

// The player's avatar: grows in when spawned, flashes when teleported, cheers at every new count.
class PlayerEntity : public Engine::Cloneable<PlayerEntity, Entity>,
                     public Common::Scripts::Messaging::IMessagingSubscriber {
public:
    PlayerEntity() = default;
    // A copy is a new subscriber: it has no hub until it first becomes active.
    PlayerEntity(const PlayerEntity& other);

    static constexpr std::string_view HoorayTrigger = "Hooray";

    // The model, the part that is scaled.
    Engine::Transform* modelTransform = nullptr;
    // Has the trigger HoorayTrigger.
    Engine::Animator* modelAnimator = nullptr;
    // The spawn and teleport effect.
    Engine::ParticleSystem* spawnParticleSystem = nullptr;

    const std::vector<std::string>& SubscribedMessages() const override;
    void Notify(const Common::Scripts::Messaging::IHubMessage& message) override;

    void Spawn();
    void PlayTelepartationBegin();
    void PlayTelepartationEnd();
    void Remove() {}

    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void PlayHooray();
    void PlayTeleportEffect();

    Common::Scripts::Coroutines::CoroutineFactory* coroutineFactory = nullptr;
    Common::Scripts::Messaging::MessagingHub* messagingHub = nullptr;
};

} // namespace Assets::Scripts::Components
