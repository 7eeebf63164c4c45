#pragma once

#include "common/core/IHubMessage.h"

#include <string_view>

namespace Assets::Scripts::Models::Messages {

// Shows the loading screen and starts the pillars' loading wave.
class PlayLoadingAnimationMessage : public Common::Scripts::Messaging::HubMessage<PlayLoadingAnimationMessage> {
public:
    static constexpr std::string_view ClassName = "PlayLoadingAnimationMessage";
};

} // namespace Assets::Scripts::Models::Messages
