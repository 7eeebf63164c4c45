#pragma once

#include "common/core/IHubMessage.h"

namespace Assets::Scripts::Models::Messages {

// Hides the loading screen and plays the pillars' placement animation.
using PlayPillarsStartAnimationMessage = Common::Scripts::Messaging::SignalMessage<"PlayPillarsStartAnimationMessage">;

} // namespace Assets::Scripts::Models::Messages
