#pragma once

#include "engine/core/Component.h"

namespace Engine {
class GameObject;
}

namespace Assets::Common::Scripts::Components {

// A self-creating, scene-surviving loader: covers the display with the "LoadingScreen" resource while
// a scene loads, and uncovers it half a second after the load has finished.
class LoadingManager : public Engine::Component {
public:
    static constexpr const char* ObjectName = "LoadingManager";
    static constexpr const char* LoadingScreenResource = "LoadingScreen";
    static constexpr double HoldSeconds = 0.5;

    // The live manager, created (with its persistent object) on first use.
    static LoadingManager& Instance();

    void ReloadScene();
    void LoadScene(int sceneId);

    // The loading screen, or null before the first load (or without the resource).
    Engine::GameObject* LoadingScreen() const { return loadingScreen; }

protected:
    void OnDestroy() override;

private:
    Engine::Routine LoadRoutine(int sceneId);

    static inline LoadingManager* instance = nullptr;
    Engine::GameObject* loadingScreen = nullptr;
};

} // namespace Assets::Common::Scripts::Components
