#pragma once

#include "common/localization/EnumExtensions.h"

#include <cstdint>

namespace Assets::Common::Scripts::Models {

// The platform's system-language numbers, so a value compares equal to the settings' Language.
enum SupportedLanguages : std::int32_t {
    English = 10,
    Russian = 30,
};

} // namespace Assets::Common::Scripts::Models

namespace Assets::Common::Scripts::Extensions {

// The one table of language names: the localization resources and the traces use it.
template <>
struct EnumDescription<Models::SupportedLanguages> {
    static constexpr std::string_view FullName = "Assets.Common.Scripts.Models.SupportedLanguages";
    static constexpr EnumMember<Models::SupportedLanguages> Members[] = {{Models::English, "English"},
                                                                         {Models::Russian, "Russian"}};
};

} // namespace Assets::Common::Scripts::Extensions
