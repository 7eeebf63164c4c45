#include "game/components/TopMenu.h"

#include "common/core/DiContainer.h"
#include "common/localization/CompositeFormat.h"
#include "common/localization/TextMeshProLocalized.h"
#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "engine/ui/TextLabel.h"
#include "game/constants/LocalizationKeys.h"
#include "game/messages/PlayStartUiAnimationMessage.h"
#include "game/models/GameState.h"

namespace Assets::Scripts::Components {

using Common::Scripts::Helpers::CompositeFormat;
using Common::Scripts::Helpers::FormatArgument;
using Models::Messages::PlayStartUiAnimationMessage;

const std::vector<std::string>& TopMenu::SubscribedMessages() const {
    static const std::vector<std::string> names{std::string(PlayStartUiAnimationMessage::ClassName)};
    return names;
}

void TopMenu::Notify(const Common::Scripts::Messaging::IHubMessage& message) {
    if (message.GetClassName() != PlayStartUiAnimationMessage::ClassName) return;
    if (animator) animator->SetTrigger(OpenedTrigger);
}

Engine::Routine TopMenu::InitializeRoutine() {
    MessagingSubscriberComponent::Initialize();
    state = &Common::Scripts::Systems::DiContainer::Resolve<Models::States::GameState>();
    animator = GetGameObject().GetComponent<Engine::Animator>();
    UpdateTexts();
    co_await Engine::NextFrame{};
}

void TopMenu::UpdateTexts() {
    if (!state) return;
    const auto& room = state->RoomState;
    if (adsCounterText) {
        const FormatArgument count[] = {room.AdsWatchedCount};
        CompositeFormat::FormatTo(counterText, CounterFormat, count);
        adsCounterText->SetText(counterText);
    }
    if (fromText) {
        const FormatArgument players[] = {room.CurrentUsersCount};
        fromText->SetLocalizationKey(Constants::LocalizationKeys::FromFormat, players);
    }
}

} // namespace Assets::Scripts::Components
