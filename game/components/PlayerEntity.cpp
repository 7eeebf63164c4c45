/*
 * Keeps the avatar still until it is spawned, then drives its model, animator and particle effect.
 * Spawning and teleporting each build a short timed chain and return at once, while the chain
 * plays out over later frames. Between start and destruction the avatar also listens on the
 * messaging hub, and a count increase sets off its cheer. The scene references may be null, in
 * which case the step that uses them is skipped.
 */
#include "game/components/PlayerEntity.h"

#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "engine/core/ObjectMap.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "game/messages/AdCountIncreasedMessage.h"

namespace Assets::Scripts::Components {

using Common::Scripts::Coroutines::CoroutineFactory;
using Common::Scripts::Messaging::MessagingHub;
using Common::Scripts::Systems::DiContainer;
using Models::Messages::AdCountIncreasedMessage;
namespace Steps = Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;

namespace {
constexpr float SpawnScale = 0.1f;
constexpr float SpawnDelaySeconds = 0.2f;
constexpr float GrowSeconds = 0.2f;
constexpr float TeleportEffectSeconds = 0.02f;
} // namespace

// The three scene references still point at the source's objects after copying, until
// RemapReferences redirects them. The factory and the hub are left out of the list, so they start
// as null.
PlayerEntity::PlayerEntity(const PlayerEntity& other)
    : Engine::Cloneable<PlayerEntity, Entity>(other), IMessagingSubscriber(other), modelTransform(other.modelTransform),
      modelAnimator(other.modelAnimator), spawnParticleSystem(other.spawnParticleSystem) {}

const std::vector<std::string>& PlayerEntity::SubscribedMessages() const {
    // Static because the caller gets a reference: the list is built once and outlives the call.
    static const std::vector<std::string> names{std::string(AdCountIncreasedMessage::ClassName)};
    return names;
}

void PlayerEntity::Notify(const Common::Scripts::Messaging::IHubMessage& message) {
    if (dynamic_cast<const AdCountIncreasedMessage*>(&message)) PlayHooray();
}

void PlayerEntity::OnCreate() {
    // Frozen until spawned.
    if (modelAnimator) modelAnimator->SetSpeed(0.0f);
}

void PlayerEntity::OnStart() {
    messagingHub = &DiContainer::Resolve<MessagingHub>();
    messagingHub->Subscribe(*this);
}

void PlayerEntity::OnDestroy() {
    // The hub is null if OnStart never ran, and then there is no subscription to undo.
    if (messagingHub) messagingHub->UnSubscribe(*this);
}

void PlayerEntity::PlayHooray() {
    if (modelAnimator) modelAnimator->SetTrigger(HoorayTrigger);
}

// The steps run in order: shrink to 0.1, start the effect, wait 0.2 s, let the animator run, grow
// to full size over 0.2 s, stop the effect. The whole spawn takes about 0.4 s.
void PlayerEntity::Spawn() {
    coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    // The lambdas capture these local pointers by value and not this, so the chain never reads the
    // entity's own fields later.
    Engine::Transform* model = modelTransform;
    Engine::ParticleSystem* effect = spawnParticleSystem;
    Engine::Animator* animator = modelAnimator;
    auto setScale = [model](float v) {
        if (model) model->SetLocalScale({v, v, v});
    };
    auto chain = coroutineFactory->Create();
    Steps::AddAction(*chain, [setScale] { setScale(SpawnScale); });
    Steps::AddAction(*chain, [effect] {
        if (effect) effect->Play();
    });
    Steps::Wait(*chain, SpawnDelaySeconds);
    Steps::AddAction(*chain, [animator] {
        if (animator) animator->SetSpeed(1.0f);
    });
    Steps::ChangeValue(*chain, SpawnScale, 1.0f, setScale, GrowSeconds);
    Steps::AddAction(*chain, [effect] {
        if (effect) effect->Stop();
    });
    chain->Run();
}

void PlayerEntity::PlayTelepartationBegin() { PlayTeleportEffect(); }

void PlayerEntity::PlayTelepartationEnd() { PlayTeleportEffect(); }

void PlayerEntity::PlayTeleportEffect() {
    // A teleport may come on an entity whose Spawn has not run, so the factory is resolved here on
    // first use.
    if (!coroutineFactory) coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    Engine::ParticleSystem* effect = spawnParticleSystem;
    if (effect) effect->Play();
    auto chain = coroutineFactory->Create();
    Steps::Wait(*chain, TeleportEffectSeconds);
    Steps::AddAction(*chain, [effect] {
        if (effect) effect->Stop();
    });
    chain->Run();
}

void PlayerEntity::RemapReferences(const Engine::ObjectMap& map) {
    map.Remap(modelTransform);
    map.Remap(modelAnimator);
    map.Remap(spawnParticleSystem);
}

} // namespace Assets::Scripts::Components
