/*
 * Answers each count increase by activating the burst's object before playing it, so the object
 * may start out inactive in the scene.
 */
#include "game/components/RewardBurst.h"

#include "engine/core/GameObject.h"
#include "engine/core/ObjectMap.h"
#include "engine/render/ParticleSystem.h"

namespace Assets::Scripts::Components {

void RewardBurst::OnMessage(const Models::Messages::AdCountIncreasedMessage&) {
    if (!burst) return;
    burst->GetGameObject().SetActive(true);
    burst->Play();
}

void RewardBurst::RemapReferences(const Engine::ObjectMap& map) { map.Remap(burst); }

} // namespace Assets::Scripts::Components
