#pragma once

#include "engine/core/Component.h"

namespace Assets::Scripts::Components {

// Spins its object about its own z axis.
class Rotate : public Engine::Cloneable<Rotate> {
public:
    // Degrees per second of game time.
    float rotationSpeed = 0.2f;

protected:
    void OnUpdate() override;
};

} // namespace Assets::Scripts::Components
