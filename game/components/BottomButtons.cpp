#include "game/components/BottomButtons.h"

#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "game/messages/PlayStartUiAnimationMessage.h"

namespace Assets::Scripts::Components {

using Models::Messages::PlayStartUiAnimationMessage;

const std::vector<std::string>& BottomButtons::SubscribedMessages() const {
    static const std::vector<std::string> names{std::string(PlayStartUiAnimationMessage::ClassName)};
    return names;
}

void BottomButtons::Notify(const Common::Scripts::Messaging::IHubMessage& message) {
    if (message.GetClassName() != PlayStartUiAnimationMessage::ClassName) return;
    if (animator) animator->SetTrigger(OpenedTrigger);
}

Engine::Routine BottomButtons::InitializeRoutine() {
    MessagingSubscriberComponent::Initialize();
    animator = GetGameObject().GetComponent<Engine::Animator>();
    co_await Engine::NextFrame{};
}

} // namespace Assets::Scripts::Components
