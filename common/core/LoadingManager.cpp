/*
 * Loads scenes behind a covering screen, from one object created on first use. LoadScene
 * instantiates the screen under the manager's own transform if there is none yet, then starts
 * LoadRoutine, which shows it, checks the load once a frame, holds and hides it. ReloadScene takes
 * the same path with the active scene's build index.
 */
#include "common/core/LoadingManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/routines/Routine.h"

#include <exception>
#include <string>

namespace Assets::Common::Scripts::Components {

namespace {
constexpr const char* MissingScreenLine = "The \"LoadingScreen\" resource is missing; loading without a loading screen";
}

LoadingManager& LoadingManager::Instance() {
    if (!instance) {
        Engine::Runtime& runtime = Engine::Runtime::Current();
        Engine::GameObject& object = runtime.ActiveScene().CreateObject(ObjectName);
        // The routine runs on this object, so it must survive the scene change it waits for.
        runtime.DontDestroyOnLoad(object);
        instance = &object.AddComponent<LoadingManager>();
    }
    return *instance;
}

void LoadingManager::OnDestroy() {
    // Lets the next Instance call build a new manager instead of returning a destroyed one.
    if (instance == this) instance = nullptr;
}

void LoadingManager::ReloadScene() { LoadScene(Engine::Runtime::Current().ActiveScene().BuildIndex()); }

void LoadingManager::LoadScene(int sceneId) {
    if (!loadingScreen) {
        Engine::Runtime& runtime = Engine::Runtime::Current();
        if (auto screen = runtime.GetResources().LoadTemplate(LoadingScreenResource))
            loadingScreen = &runtime.Instantiate(*screen, &GetTransform());
        else Engine::Log::Warning(MissingScreenLine);
    }
    StartRoutine(LoadRoutine(sceneId));
}

Engine::Routine LoadingManager::LoadRoutine(int sceneId) {
    if (loadingScreen) loadingScreen->SetActive(true);
    Engine::SceneLoad load;
    // Stays false when the load throws at its start: both waits are skipped and the screen is
    // hidden at once.
    bool started = false;
    try {
        load = Engine::Runtime::Current().LoadSceneAsync(sceneId);
        started = true;
    } catch (const std::exception& e) {
        Engine::Log::Exception(e.what());
    }
    if (started) {
        while (!load.IsDone()) co_await Engine::NextFrame{};
        co_await Engine::WaitForSeconds{HoldSeconds};
    }
    // A load that could not start does not leave the display covered.
    if (loadingScreen) loadingScreen->SetActive(false);
}

} // namespace Assets::Common::Scripts::Components
