/*
 * Accepts "ru" in any letter case only as a whole language code, so "RU-ru" gives Russian but
 * "run" gives English, as does an empty string.
 */
#include "engine/core/Locale.h"

#include <cctype>

namespace Engine {

int LanguageFromLocale(std::string_view locale) {
    if (locale.size() >= 2 && std::tolower(static_cast<unsigned char>(locale[0])) == 'r' &&
        std::tolower(static_cast<unsigned char>(locale[1])) == 'u' &&
        (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' || locale[2] == '.'))
        return RussianLanguage;
    return EnglishLanguage;
}

} // namespace Engine
