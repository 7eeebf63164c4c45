#pragma once

#include "common/core/IHubMessage.h"

namespace Assets::Scripts::Models::Messages {

// Opens the interface once the avatar stands on its pillar.
using PlayStartUiAnimationMessage = Common::Scripts::Messaging::SignalMessage<"PlayStartUiAnimationMessage">;

} // namespace Assets::Scripts::Models::Messages
