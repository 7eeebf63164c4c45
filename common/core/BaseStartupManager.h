#pragma once

#include "common/core/UndDestroyableComponent.h"

#include <memory>

namespace Assets::Common::Scripts::Models {
class BaseGameSettings;
}
namespace Assets::Common::Scripts::Systems {
class TickSystem;
}
namespace Assets::Common::Scripts::Messaging {
class MessagingHub;
}
namespace Assets::Common::Scripts::Coroutines {
class CoroutineFactory;
}

namespace Assets::Common::Scripts::Components {

// The host object: persistent, builds and registers the shared services when created, steps the
// tick system every frame, and hosts every routine chain of the game.
class BaseStartupManager : public UndDestroyableComponent {
public:
    virtual Models::BaseGameSettings* GetBaseGameSettings() const = 0;
    virtual void SetBaseGameSettings(Models::BaseGameSettings* value) = 0;

protected:
    // Persistence check, then (unless this is a duplicate being destroyed) the host's own creation
    // step and Initialize.
    void OnCreate() override;
    // Steps the tick system once, when it exists.
    void OnUpdate() override;

    // The host's own creation step (the game shows its splash screen here).
    virtual void OnHostCreated() {}
    // Platform preparations, RegisterDependencies, the advertising set-up, then the tick listener set.
    virtual void Initialize();
    virtual void PreparePlatform() {}
    // Base part: the routine factory (bound to this host), the tick system, the messaging hub.
    virtual void RegisterDependencies();
    virtual void SetUpAdvertising() {}

    Systems::TickSystem* tickSystem = nullptr;
    Messaging::MessagingHub* messagingHub = nullptr;
    Coroutines::CoroutineFactory* coroutineFactory = nullptr;
};

} // namespace Assets::Common::Scripts::Components
