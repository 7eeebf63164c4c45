#pragma once

#include <nlohmann/json.hpp>

namespace Assets::Common::Scripts::Messaging {
class IHubMessage;
}

namespace App {

// A hub message's fields by their names, enumerations by name; an action shows as whether it is set.
nlohmann::json MessageFields(const Assets::Common::Scripts::Messaging::IHubMessage& message);

// "English", "Russian", or the number for any other language.
nlohmann::json LanguageName(int language);
const char* ModalTypeName(int type);

} // namespace App
