#pragma once

#include <memory>

#include "sdk/gameservices/IGameServices.h"

namespace Sdk::GameServices {

// The active social platform: the one game-services backend the game signs in through.
class GameServicesPlatform {
public:
    static void Activate(std::shared_ptr<IGameServices> services);
    static void Deactivate();
    static bool IsActive();
    // Throws while no backend is active.
    static IGameServices& Active();
};

} // namespace Sdk::GameServices
