#pragma once

#include "common/localization/SupportedLanguages.h"
#include "engine/ui/Sprite.h"

#include <memory>

namespace Assets::Common::Scripts::Models {

// The image a localized image shows in one language.
struct ImageLocalization {
    SupportedLanguages Language = SupportedLanguages::English;
    std::shared_ptr<const Engine::Sprite> Sprite;
};

} // namespace Assets::Common::Scripts::Models
