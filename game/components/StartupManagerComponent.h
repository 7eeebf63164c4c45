#pragma once

#include "common/CommonDeclarations.h"
#include "common/services/BaseStartupManager.h"
#include "game/GameDeclarations.h"
#include "game/managers/GameSaveManager.h"

#include <memory>
#include <string>
#include <vector>

namespace Assets::Scripts::Components {

// The game's host object and composition root: registers every service, then runs the start
// sequence from sign-in to the opening animations.
class StartupManagerComponent : public Common::Scripts::Components::BaseStartupManager {
public:
    static constexpr float SignInDelay = 1.0f;
    static constexpr float PillarsStartDelay = 1.5f;

    // Scene configuration.
    Contexts::ResourceContext* resourceContext = nullptr;
    // The sources the sound effects play on, beside the music's.
    std::vector<Engine::AudioSource*> effectVoices;
    // The local copy of the game state in the data folder: each local player keeps its own.
    std::string saveFileName{Managers::GameSaveManager::LocalFileName};

    Common::Scripts::Models::BaseGameSettings* GetBaseGameSettings() const override { return baseGameSettings; }
    void SetBaseGameSettings(Common::Scripts::Models::BaseGameSettings* value) override { baseGameSettings = value; }

    // The start sequence; the sign-in-required window calls it again to retry.
    void StartSequence();

protected:
    void RegisterDependencies() override;
    // The new scene's resource holder, tuning values, room renderer and window parent replace the
    // old scene's; its components are then brought to where the start sequence stands.
    void AdoptScene(Common::Scripts::Components::BaseStartupManager& sceneCopy) override;
    void OnStart() override { StartSequence(); }
    // The music holds while the application is away.
    void OnApplicationPause(bool paused) override;

private:
    // How far the start sequence has come; a scene load brings the new scene to the same point.
    enum class Phase { SigningIn, SignInFailed, Loading, Playing };

    void RegisterSceneObjects(bool replace);
    void SignIn();
    void OnSignedIn();
    void OnGameStateLoaded(std::shared_ptr<Models::States::GameState> state);
    void OnPlacementLoaded();
    // The scene's initialisation routines, and 1.5 s after they start the pillars' placement.
    void StartScene();

    Phase phase = Phase::SigningIn;

    Models::States::GameState* gameState = nullptr;
    Managers::GameManager* gameManager = nullptr;
    Renderers::LevelRenderer* roomRenderer = nullptr;
    Common::Scripts::Managers::AudioManager* audioManager = nullptr;
    Common::Scripts::Models::BaseGameSettings* baseGameSettings = nullptr;
};

} // namespace Assets::Scripts::Components
