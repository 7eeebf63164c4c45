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
    // Throws while no backend is active; Shared keeps the backend alive for its holder.
    static IGameServices& Active();
    static std::shared_ptr<IGameServices> Shared();
};

} // namespace Sdk::GameServices
