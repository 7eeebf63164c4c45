/*
 * Finds a text by key and language number: the number becomes a name, the name a resource path,
 * and the JSON read from it a hash table kept for later lookups.
 */
#include "common/localization/LocalizationManager.h"

#include "common/localization/SupportedLanguages.h"
#include "engine/core/Runtime.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Assets::Common::Scripts::Managers {

// A number without a name gives its digits, so 20 leads to the resource Localization\20, and
// loading fails unless that exists.
std::string LocalizationManager::LanguageName(int language) {
    return Extensions::EnumExtensions::GetName(static_cast<Models::SupportedLanguages>(language));
}

std::string LocalizationManager::ResourceName(int language) { return "Localization\\" + LanguageName(language); }

const Engine::Resources& LocalizationManager::Source() const {
    return resources ? *resources : Engine::Runtime::Current().GetResources();
}

const LocalizationManager::Dictionary& LocalizationManager::GetDictionary(int language) {
    if (auto it = dictionaries.find(language); it != dictionaries.end()) return it->second;

    const std::string name = ResourceName(language);
    std::optional<std::string> text = Source().LoadText(name);
    if (!text) throw std::runtime_error("Resource localization file '" + name + "' not found");

    // A malformed table, or one that is not an object of strings, raises the reader's error.
    auto entries = nlohmann::json::parse(*text).get<std::map<std::string, std::string>>();
    Dictionary table;
    table.reserve(entries.size());
    for (auto& [key, value] : entries) table.emplace(key, std::move(value));
    // Stored only after loading and parsing succeed, so a failed language is tried again on the
    // next call. Map nodes do not move, so references handed out earlier survive the loading of
    // other languages.
    return dictionaries.emplace(language, std::move(table)).first->second;
}

const std::string& LocalizationManager::GetLocalizedString(std::string_view key, int language) {
    const Dictionary& table = GetDictionary(language);
    if (auto it = table.find(key); it != table.end()) return it->second;
    throw std::out_of_range("Key '" + std::string(key) + "' not found");
}

} // namespace Assets::Common::Scripts::Managers
