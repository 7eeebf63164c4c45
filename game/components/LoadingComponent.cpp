/*
 * Shows a caption during loading and slides it away afterwards, driven by two hub messages. The
 * loading message picks the caption for the current language; the pillars' start message runs a
 * chain that lowers this object and then switches both captions off. The settings and the factory
 * are resolved before subscribing, so a message finds them in place.
 */
#include "game/components/LoadingComponent.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/localization/SupportedLanguages.h"
#include "common/ui/TransformerHelper.h"
#include "common/persistence/BaseGameSettings.h"
#include "engine/core/GameObject.h"
#include "game/messages/PlayLoadingAnimationMessage.h"
#include "game/messages/PlayPillarsStartAnimationMessage.h"

namespace Assets::Scripts::Components {

using Common::Scripts::Coroutines::CoroutineFactory;
using Common::Scripts::Models::BaseGameSettings;
using Common::Scripts::Systems::DiContainer;
using Models::Messages::PlayLoadingAnimationMessage;
using Models::Messages::PlayPillarsStartAnimationMessage;
namespace Steps = Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;

const std::vector<std::string>& LoadingComponent::SubscribedMessages() const {
    // Each name listed here needs its own branch in Notify, which ignores other messages.
    static const std::vector<std::string> names{std::string(PlayLoadingAnimationMessage::ClassName),
                                                std::string(PlayPillarsStartAnimationMessage::ClassName)};
    return names;
}

void LoadingComponent::Initialize() {
    gameSettings = &DiContainer::Resolve<BaseGameSettings>();
    coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    MessagingSubscriberComponent::Initialize();
}

void LoadingComponent::Notify(const Common::Scripts::Messaging::IHubMessage& message) {
    if (dynamic_cast<const PlayLoadingAnimationMessage*>(&message)) Show();
    else if (dynamic_cast<const PlayPillarsStartAnimationMessage*>(&message)) Hide();
}

void LoadingComponent::Show() {
    if (englishText) englishText->SetActive(false);
    if (russianText) russianText->SetActive(false);
    // Without settings this is false, so the Russian caption is also the fallback.
    bool english = gameSettings && gameSettings->Language == Common::Scripts::Models::SupportedLanguages::English;
    if (Engine::GameObject* caption = english ? englishText : russianText) caption->SetActive(true);
}

void LoadingComponent::Hide() {
    // Hide is public and may run before Initialize has stored the factory.
    if (!coroutineFactory) coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    Engine::Transform& self = GetTransform();
    float y = self.Position().y;
    auto chain = coroutineFactory->Create();
    // From a height of 3 the caption goes to 2 in half a second. The setter holds a reference to
    // this object's transform, so the object has to live until the chain ends.
    Steps::ChangeValue(
        *chain, y, y - SlideDistance,
        [&self](float v) { Common::Scripts::Helpers::TransformerHelper::ChangePosition(self, {}, v); }, SlideSeconds);
    Steps::AddAction(*chain, [this] {
        if (englishText) englishText->SetActive(false);
        if (russianText) russianText->SetActive(false);
    });
    chain->Run();
}

} // namespace Assets::Scripts::Components
