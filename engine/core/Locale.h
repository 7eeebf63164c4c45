#pragma once

#include <string_view>

namespace Engine {

// The platform's system-language numbers the game knows.
inline constexpr int EnglishLanguage = 10;
inline constexpr int RussianLanguage = 30;

// A locale as platforms name it ("ru", "ru_RU", "ru-RU", "ru_UA.UTF-8") → Russian; "en…" and
// everything else → English.
int LanguageFromLocale(std::string_view locale);

} // namespace Engine
