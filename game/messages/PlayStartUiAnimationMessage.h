#pragma once

#include "common/core/IHubMessage.h"

#include <string_view>

namespace Assets::Scripts::Models::Messages {

// Opens the interface once the avatar stands on its pillar.
class PlayStartUiAnimationMessage : public Common::Scripts::Messaging::HubMessage<PlayStartUiAnimationMessage> {
public:
    static constexpr std::string_view ClassName = "PlayStartUiAnimationMessage";
};

} // namespace Assets::Scripts::Models::Messages
