#pragma once

#include <string_view>

#include "sdk/core/ActivePlatform.h"
#include "sdk/gameservices/IGameServices.h"

namespace Sdk::GameServices {

// The active social platform: the one game-services backend the game signs in through.
class GameServicesPlatform : public ActivePlatform<GameServicesPlatform, IGameServices> {
public:
    static constexpr std::string_view BackendKind = "game services";
};

} // namespace Sdk::GameServices
