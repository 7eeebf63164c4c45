#pragma once

#include "common/CommonDeclarations.h"
#include "common/localization/CompositeFormat.h"
#include "common/localization/FontSizes.h"
#include "common/localization/LocalizedComponent.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class TextLabel;
}

namespace Assets::Common::Scripts::Components {

// Shows the text of one key in the current language on the label of its object, formatted with
// arguments when it has any, and renders again when the language changes.
class TextMeshProLocalized : public Engine::Cloneable<TextMeshProLocalized, LocalizedComponent> {
public:
    TextMeshProLocalized() = default;
    explicit TextMeshProLocalized(std::string key, std::vector<Models::FontSizes> sizes = {});
    // A copy keeps the key, sizes and arguments and finds its own label and services.
    TextMeshProLocalized(const TextMeshProLocalized& other);
    TextMeshProLocalized& operator=(const TextMeshProLocalized&) = delete;

    // Renders at once; may be called before the component first becomes active. On an error the
    // label keeps its previous text.
    void SetLocalizationKey(std::string_view key, std::span<const Helpers::FormatArgument> arguments = {});
    const std::string& LocalizationKey() const { return localizationKey; }
    std::span<const Helpers::FormatArgument> FormatArguments() const { return formatArguments; }

    // Scene data: the key shown before the first SetLocalizationKey, and the per-language sizes.
    void SetKeyWithoutRender(std::string key) { localizationKey = std::move(key); }
    void SetFontSizes(std::vector<Models::FontSizes> sizes) { fontSizes = std::move(sizes); }
    const std::vector<Models::FontSizes>& GetFontSizes() const { return fontSizes; }

protected:
    void OnStart() override;

private:
    void Sync() override;

    std::string localizationKey;
    std::vector<Models::FontSizes> fontSizes;
    Models::BaseGameSettings* settings = nullptr;
    Managers::LocalizationManager* localizationManager = nullptr;
    Engine::TextLabel* textMeshPro = nullptr;
    std::vector<Helpers::FormatArgument> formatArguments;
    std::string formatted; // reused every render
};

} // namespace Assets::Common::Scripts::Components
