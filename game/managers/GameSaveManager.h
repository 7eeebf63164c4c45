#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/persistence/GpgCloudSaveSystem.h"
#include "game/GameDeclarations.h"
#include "game/models/GameState.h"

namespace Assets::Scripts::Managers {

// The game's save system: the cloud-backed store of GameState, with a fresh state when none is stored.
class GameSaveManager : public Common::Scripts::Systems::GpgCloudSaveSystem<Models::States::GameState> {
public:
    // The resource holder is not kept: the store needs nothing from the scene, which a reload replaces.
    GameSaveManager(Contexts::ResourceContext* /*resourceContext*/,
                    Common::Scripts::Messaging::MessagingHub& messagingHub,
                    const std::string& localFileName = std::string(LocalFileName))
        : GpgCloudSaveSystem(messagingHub, localFileName) {}

    // The loaded state, or a new default one.
    void Load(LoadCallback callback) override;
    static std::shared_ptr<Models::States::GameState> GetDefaultState();
};

} // namespace Assets::Scripts::Managers
