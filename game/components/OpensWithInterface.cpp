#include "game/components/OpensWithInterface.h"

#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "game/messages/PlayStartUiAnimationMessage.h"

namespace Assets::Scripts::Components {

using Models::Messages::PlayStartUiAnimationMessage;

const std::vector<std::string>& OpensWithInterface::SubscribedMessages() const {
    static const std::vector<std::string> names{std::string(PlayStartUiAnimationMessage::ClassName)};
    return names;
}

void OpensWithInterface::Notify(const Common::Scripts::Messaging::IHubMessage& message) {
    if (message.GetClassName() != PlayStartUiAnimationMessage::ClassName) return;
    if (animator) animator->SetTrigger(OpenedTrigger);
}

void OpensWithInterface::InitializeOpening() {
    MessagingSubscriberComponent::Initialize();
    animator = GetGameObject().GetComponent<Engine::Animator>();
}

} // namespace Assets::Scripts::Components
