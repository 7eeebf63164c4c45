#pragma once

#include <cstdint>

namespace Assets::Common::Scripts::Models {

// The platform's system-language numbers, so a value compares equal to the settings' Language.
enum SupportedLanguages : std::int32_t {
    English = 10,
    Russian = 30,
};

} // namespace Assets::Common::Scripts::Models
