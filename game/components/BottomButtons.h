#pragma once

#include "game/components/OpensWithInterface.h"

namespace Assets::Scripts::Components {

// The bottom bar; opens with the interface.
class BottomButtons : public OpensWithInterface {
protected:
    Engine::Routine InitializeRoutine() override;
};

} // namespace Assets::Scripts::Components
