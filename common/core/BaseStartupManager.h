#pragma once

#include "common/CommonDeclarations.h"
#include "common/core/UndDestroyableComponent.h"
#include "common/coroutines/ICoroutineBuilder.h"

#include <memory>

namespace Engine {
class AudioSource;
}
namespace Sdk::GameServices {
class IGameServices;
}

namespace Assets::Common::Scripts::Components {

class SplashScreenComponent;

// The host object: persistent, builds and registers the shared services when created, steps the
// tick system every frame, and hosts the routine chains of the services. It and the services it
// owns outlive a scene load; what the new scene owns replaces the old scene's registrations. The
// chains of scene components step on a plain object of the active scene ("SceneRoutines"), whose
// factory is the registered CoroutineFactory: they end with their scene instead of stepping into
// objects a load destroyed.
class BaseStartupManager : public UndDestroyableComponent {
public:
    // Scene configuration.
    Engine::AudioSource* audioPlayer = nullptr;
    SplashScreenComponent* splashScreenComponent = nullptr;
    Tolvenark::Integration::IronSources::IronSourceManager* ironSourceManager = nullptr;
    // The game-services backend the platform preparations initialise and activate.
    std::shared_ptr<Sdk::GameServices::IGameServices> gameServices;

    virtual Models::BaseGameSettings* GetBaseGameSettings() const = 0;
    virtual void SetBaseGameSettings(Models::BaseGameSettings* value) = 0;

    // A builder, not yet run, from the active scene's routine factory, with one step per
    // initialisable component of that scene in the order of the scene search (each component once,
    // inactive ones included); the steps run in sequence and each asks its component for the
    // routine only when reached. Valid once RegisterDependencies has run.
    Coroutines::BuilderPtr InitializeComponents();

protected:
    // Persistence check, then (unless this is a duplicate being destroyed) the host's own creation
    // step and Initialize.
    void OnCreate() override;
    // Steps the tick system once, when it exists.
    void OnUpdate() override;
    void OnSceneCopyArrived(UndDestroyableComponent& sceneCopy) final;

    // The host's own creation step: shows the splash screen.
    virtual void OnHostCreated();
    // Platform preparations, RegisterDependencies, the advertising set-up, then the tick listener set.
    virtual void Initialize();
    // Keeps the screen awake; initialises the game services with saved games and activates them.
    virtual void PreparePlatform();
    // Base part: routine factory (the active scene's, registered; this host's kept in
    // coroutineFactory for the services), tick system, hub, leaderboard manager, input system,
    // localization manager, back-button system, in this order.
    virtual void RegisterDependencies();
    // Hands the advertising manager its policy and registers it. The banner (and any interstitial)
    // waits for AllowAdvertising: nothing of it over the splash or a window before play.
    virtual void SetUpAdvertising();
    // Play has begun: from now on the policy lets the banner show once its delay is over.
    void AllowAdvertising();
    // After a scene load, with the new scene's copy of the host (about to destroy itself): takes
    // the copy's references into the new scene (base part: the splash screen); the references into
    // the host's own object (music player, advertising manager) stay this host's. The composition
    // root extends it to re-register what the new scene owns.
    virtual void AdoptScene(BaseStartupManager& sceneCopy);

    Systems::TickSystem* tickSystem = nullptr;
    Messaging::MessagingHub* messagingHub = nullptr;
    Coroutines::CoroutineFactory* coroutineFactory = nullptr; // bound to this host; for the services
    Systems::BackButtonSystem* backButtonSystem = nullptr;
    Managers::LeaderboardManager* leaderboardManager = nullptr;

private:
    class AdSettingsProvider;
    class SceneRoutines;

    // A routine host in the active scene, and its factory registered as the CoroutineFactory.
    void RegisterSceneRoutines(bool replace);

    std::shared_ptr<Coroutines::CoroutineFactory> hostRoutines;
    std::shared_ptr<AdSettingsProvider> adSettingsProvider;
};

} // namespace Assets::Common::Scripts::Components
