#pragma once

#include "common/core/UndDestroyableComponent.h"
#include "common/coroutines/ICoroutineBuilder.h"

#include <memory>

namespace Engine {
class AudioSource;
}
namespace Sdk::GameServices {
class IGameServices;
}
namespace Assets::Common::Scripts::Models {
class BaseGameSettings;
}
namespace Assets::Common::Scripts::Systems {
class TickSystem;
class BackButtonSystem;
} // namespace Assets::Common::Scripts::Systems
namespace Assets::Common::Scripts::Messaging {
class MessagingHub;
}
namespace Assets::Common::Scripts::Coroutines {
class CoroutineFactory;
}
namespace Assets::Common::Scripts::Managers {
class LeaderboardManager;
}
namespace Tolvenark::Integration::IronSources {
class IronSourceManager;
}

namespace Assets::Common::Scripts::Components {

class SplashScreenComponent;

// The host object: persistent, builds and registers the shared services when created, steps the
// tick system every frame, and hosts every routine chain of the game.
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

    // A builder, not yet run, from the host's routine factory, with one step per initialisable
    // component of the active scene in the order of the scene search (each component once, inactive
    // ones included); the steps run in sequence and each asks its component for the routine only
    // when reached. Valid once RegisterDependencies has run.
    Coroutines::BuilderPtr InitializeComponents();

protected:
    // Persistence check, then (unless this is a duplicate being destroyed) the host's own creation
    // step and Initialize.
    void OnCreate() override;
    // Steps the tick system once, when it exists.
    void OnUpdate() override;

    // The host's own creation step: shows the splash screen.
    virtual void OnHostCreated();
    // Platform preparations, RegisterDependencies, the advertising set-up, then the tick listener set.
    virtual void Initialize();
    // Keeps the screen awake; initialises the game services with saved games and activates them.
    virtual void PreparePlatform();
    // Base part: routine factory (bound to this host), tick system, hub, leaderboard manager,
    // input system, localization manager, back-button system, in this order.
    virtual void RegisterDependencies();
    // Hands the advertising manager its policy and registers it.
    virtual void SetUpAdvertising();

    Systems::TickSystem* tickSystem = nullptr;
    Messaging::MessagingHub* messagingHub = nullptr;
    Coroutines::CoroutineFactory* coroutineFactory = nullptr;
    Systems::BackButtonSystem* backButtonSystem = nullptr;
    Managers::LeaderboardManager* leaderboardManager = nullptr;

private:
    class AdSettingsProvider;
};

} // namespace Assets::Common::Scripts::Components
