#pragma once

#include "game/constants/ModalTypes.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace Assets::Common::Scripts::Messaging {
class IHubMessage;
}

namespace App {

// A hub message's fields by their names, enumerations by name; an action shows as whether it is set.
nlohmann::json MessageFields(const Assets::Common::Scripts::Messaging::IHubMessage& message);

// The language's name, or its number when it has none.
nlohmann::json LanguageName(int language);
// The kind's name, or "Unknown".
std::string_view ModalTypeName(Assets::Scripts::Constants::ModalTypes type);

} // namespace App
