/*
 * Looks up the key's text in the settings' language, formats it if there are arguments, and sets
 * it and the font size on the label. SetLocalizationKey, OnStart and a language change all end in
 * Sync, which finds the services and the label itself when they are still missing, so it can run
 * before OnStart.
 */
#include "common/localization/TextMeshProLocalized.h"

#include "common/core/DiContainer.h"
#include "common/localization/LocalizationManager.h"
#include "common/persistence/BaseGameSettings.h"
#include "engine/core/GameObject.h"
#include "engine/ui/TextLabel.h"

#include <stdexcept>

namespace Assets::Common::Scripts::Components {

using Systems::DiContainer;

TextMeshProLocalized::TextMeshProLocalized(std::string key, std::vector<Models::FontSizes> sizes)
    : localizationKey(std::move(key)), fontSizes(std::move(sizes)) {}

TextMeshProLocalized::TextMeshProLocalized(const TextMeshProLocalized& other)
    : Engine::Cloneable<TextMeshProLocalized, LocalizedComponent>(other), localizationKey(other.localizationKey),
      fontSizes(other.fontSizes), formatArguments(other.formatArguments) {}

void TextMeshProLocalized::OnStart() {
    Initialize();
    if (!settings) settings = &DiContainer::Resolve<Models::BaseGameSettings>();
    if (!localizationManager) localizationManager = &DiContainer::Resolve<Managers::LocalizationManager>();
    Sync();
}

void TextMeshProLocalized::SetLocalizationKey(std::string_view key,
                                              std::span<const Helpers::FormatArgument> arguments) {
    if (localizationKey != key) localizationKey.assign(key);
    // Key and arguments are stored before rendering, so they stay in force for the next Sync even
    // if this one throws. The arguments must not be this component's own FormatArguments(), as a
    // vector cannot be assigned from its own elements.
    formatArguments.assign(arguments.begin(), arguments.end());
    Sync();
}

void TextMeshProLocalized::Sync() {
    if (!settings) settings = &DiContainer::Resolve<Models::BaseGameSettings>();
    if (!localizationManager) localizationManager = &DiContainer::Resolve<Managers::LocalizationManager>();
    if (!textMeshPro) {
        textMeshPro = GetGameObject().GetComponent<Engine::TextLabel>();
        if (!textMeshPro)
            throw std::logic_error("Localized text on '" + GetGameObject().GetName() + "' has no text label");
    }

    const int language = settings->Language;
    const std::string& text = localizationManager->GetLocalizedString(localizationKey, language);
    // Without arguments the text is shown as written, so doubled braces stay doubled.
    if (!formatArguments.empty()) {
        Helpers::CompositeFormat::FormatTo(formatted, text, formatArguments);
        textMeshPro->SetText(formatted);
    } else {
        textMeshPro->SetText(text);
    }

    // The first entry for the language wins; without one the label keeps the size it has, even one
    // set for the previous language.
    for (const Models::FontSizes& entry : fontSizes)
        if (entry.Language == language) {
            textMeshPro->SetFontSize(entry.Size);
            break;
        }
}

} // namespace Assets::Common::Scripts::Components
