#pragma once

#include "common/core/IHubMessage.h"

namespace Assets::Common::Scripts::Messaging {

// Asks the save system to write the game state now.
using SaveMessage = SignalMessage<"SaveMessage">;

} // namespace Assets::Common::Scripts::Messaging
