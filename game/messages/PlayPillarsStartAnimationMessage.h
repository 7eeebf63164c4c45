#pragma once

#include "common/core/IHubMessage.h"

#include <string_view>

namespace Assets::Scripts::Models::Messages {

// Hides the loading screen and plays the pillars' placement animation.
class PlayPillarsStartAnimationMessage : public Common::Scripts::Messaging::HubMessage<PlayPillarsStartAnimationMessage> {
public:
    static constexpr std::string_view ClassName = "PlayPillarsStartAnimationMessage";
};

} // namespace Assets::Scripts::Models::Messages
