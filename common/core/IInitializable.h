#pragma once

#include "engine/routines/Routine.h"

namespace Assets::Common::Scripts::Contracts {

// A scene component with an initialisation routine, run by the start sequence once the state exists.
class IInitializable {
public:
    virtual ~IInitializable() = default;
    virtual Engine::Routine Initialize() = 0;
};

} // namespace Assets::Common::Scripts::Contracts
