#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Engine {
class Resources;
}

namespace Assets::Common::Scripts::Managers {

// Per-language text tables, loaded once each on first use from the text resources
// "Localization\<language name>" (one JSON object of key and text).
class LocalizationManager {
public:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Dictionary = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

    // Reads resources from the current runtime.
    LocalizationManager() = default;
    // Reads resources from `source`, which must outlive this manager.
    explicit LocalizationManager(const Engine::Resources& source) : resources(&source) {}

    // Raises "Key '<key>' not found" when the table lacks the key; no other language is tried.
    const std::string& GetLocalizedString(std::string_view key, int language);
    const Dictionary& GetDictionary(int language);

    // "Localization\English" for 10; the name the platform gives the language number.
    static std::string ResourceName(int language);
    static std::string LanguageName(int language);

private:
    const Engine::Resources& Source() const;

    std::map<int, Dictionary> dictionaries;
    const Engine::Resources* resources = nullptr;
};

} // namespace Assets::Common::Scripts::Managers
