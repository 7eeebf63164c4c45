#pragma once

#include "common/core/IHubMessage.h"

namespace Assets::Scripts::Models::Messages {

// Shows the loading screen and starts the pillars' loading wave.
using PlayLoadingAnimationMessage = Common::Scripts::Messaging::SignalMessage<"PlayLoadingAnimationMessage">;

} // namespace Assets::Scripts::Models::Messages
