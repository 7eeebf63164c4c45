#pragma once

#include "common/core/IInitializable.h"

namespace Assets::Scripts::Components {

// Keeps a hub subscriber's Initialize and the initialisation routine's Initialize apart.
class InitializableRoutine : public Common::Scripts::Contracts::IInitializable {
public:
    Engine::Routine Initialize() final { return InitializeRoutine(); }

protected:
    virtual Engine::Routine InitializeRoutine() = 0;
};

} // namespace Assets::Scripts::Components
