#include "game/components/RewardBurst.h"

#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "game/messages/AdCountIncreasedMessage.h"

namespace Assets::Scripts::Components {

using Models::Messages::AdCountIncreasedMessage;

const std::vector<std::string>& RewardBurst::SubscribedMessages() const {
    static const std::vector<std::string> names{std::string(AdCountIncreasedMessage::ClassName)};
    return names;
}

void RewardBurst::Notify(const Common::Scripts::Messaging::IHubMessage& message) {
    if (!burst || !dynamic_cast<const AdCountIncreasedMessage*>(&message)) return;
    burst->GetGameObject().SetActive(true);
    burst->Play();
}

} // namespace Assets::Scripts::Components
