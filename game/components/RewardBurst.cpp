#include "game/components/RewardBurst.h"

#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"

namespace Assets::Scripts::Components {

void RewardBurst::OnMessage(const Models::Messages::AdCountIncreasedMessage&) {
    if (!burst) return;
    burst->GetGameObject().SetActive(true);
    burst->Play();
}

} // namespace Assets::Scripts::Components
