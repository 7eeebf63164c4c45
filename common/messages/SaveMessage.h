#pragma once

#include "common/core/IHubMessage.h"

#include <string_view>

namespace Assets::Common::Scripts::Messaging {

// Asks the save system to write the game state now.
class SaveMessage : public HubMessage<SaveMessage> {
public:
    static constexpr std::string_view ClassName = "SaveMessage";
};

} // namespace Assets::Common::Scripts::Messaging
