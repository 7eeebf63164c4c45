/*
 * Registers at start a press action that flips between English and Russian. The current language
 * is read at each press, not at start, so a change made in between counts. The action holds
 * references to both services, which have to outlive it.
 */
#include "game/components/LanguageButton.h"

#include "common/core/DiContainer.h"
#include "common/localization/SupportedLanguages.h"
#include "common/persistence/ISettingsManager.h"

namespace Assets::Scripts::Components {

using Common::Scripts::Models::SupportedLanguages;
using Common::Scripts::Systems::DiContainer;

void LanguageButton::OnStart() {
    SimpleButton::OnStart();
    auto& settingsManager = DiContainer::Resolve<Common::Scripts::Contracts::ISettingsManager>();
    auto& settings = DiContainer::Resolve<Common::Scripts::Models::BaseGameSettings>();
    Initialize([&settingsManager, &settings](Engine::Vector2) {
        settingsManager.SwitchLanguage(settings.Language == SupportedLanguages::English ? SupportedLanguages::Russian
                                                                                        : SupportedLanguages::English);
    });
}

} // namespace Assets::Scripts::Components
