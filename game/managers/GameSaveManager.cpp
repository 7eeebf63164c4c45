/*
 * Loads the stored state through the cloud save base class and substitutes a fresh default when
 * the result is null, so the callback always receives a state.
 */
#include "game/managers/GameSaveManager.h"

#include <utility>

namespace Assets::Scripts::Managers {

std::shared_ptr<Models::States::GameState> GameSaveManager::GetDefaultState() {
    return std::make_shared<Models::States::GameState>();
}

void GameSaveManager::Load(LoadCallback callback) {
    GpgCloudSaveSystem::Load([callback = std::move(callback)](std::shared_ptr<Models::States::GameState> state) {
        callback(state ? std::move(state) : GetDefaultState());
    });
}

} // namespace Assets::Scripts::Managers
