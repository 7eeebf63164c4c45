#pragma once

#include "common/CommonDeclarations.h"
#include "common/core/UndDestroyableComponent.h"

namespace Assets::Common::Scripts::Components {

// The smallest host a game starts from: persistent, it registers the tick system, the hub and the
// input system when created and steps the tick system every frame, so buttons and other touch
// subscribers work. No SDK is involved: a game that wants ads and game services takes
// BaseStartupManager (common/services) instead.
class CoreStartupManager : public UndDestroyableComponent {
public:
    Systems::TickSystem& Ticks() const { return *tickSystem; }
    Messaging::MessagingHub& Hub() const { return *messagingHub; }
    Systems::InputSystem& Input() const { return *inputSystem; }

protected:
    // Persistence check, then (unless this is a duplicate being destroyed) the host's own creation
    // step and Initialize.
    void OnCreate() override;
    // Steps the tick system once, when it exists.
    void OnUpdate() override;

    // The host's own creation step; nothing here.
    virtual void OnHostCreated() {}
    // RegisterDependencies, then the tick listener set.
    virtual void Initialize();
    // Tick system, hub, input system, in this order; a game's host extends it with its own
    // registrations, which the tick listener set then includes.
    virtual void RegisterDependencies();

    Systems::TickSystem* tickSystem = nullptr;
    Messaging::MessagingHub* messagingHub = nullptr;
    Systems::InputSystem* inputSystem = nullptr;
};

} // namespace Assets::Common::Scripts::Components
