#pragma once

#include "common/localization/SupportedLanguages.h"

namespace Assets::Common::Scripts::Models {

// The font size a label takes in one language.
struct FontSizes {
    SupportedLanguages Language = SupportedLanguages::English;
    float Size = 0;
};

} // namespace Assets::Common::Scripts::Models
