#pragma once

#include "common/CommonDeclarations.h"
#include "common/core/MessagingSubscriberComponent.h"

#include <string>
#include <vector>

namespace Engine {
class GameObject;
}

namespace Assets::Scripts::Components {

// The loading caption, in the settings' language, that slides away when the pillars rise.
class LoadingComponent : public Common::Scripts::Messaging::MessagingSubscriberComponent {
public:
    // Shown when the language is English.
    Engine::GameObject* englishText = nullptr;
    // Shown for any other language.
    Engine::GameObject* russianText = nullptr;

    const std::vector<std::string>& SubscribedMessages() const override;
    void Notify(const Common::Scripts::Messaging::IHubMessage& message) override;

    void Show();
    void Hide();

protected:
    void Initialize() override;

private:
    static constexpr float SlideDistance = 1.0f;
    static constexpr float SlideSeconds = 0.5f;

    Common::Scripts::Models::BaseGameSettings* gameSettings = nullptr;
    Common::Scripts::Coroutines::CoroutineFactory* coroutineFactory = nullptr;
};

} // namespace Assets::Scripts::Components
