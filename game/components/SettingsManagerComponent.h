#pragma once

#include "engine/core/Component.h"
#include "engine/render/Gradient.h"

namespace Assets::Scripts::Components {

// Tuning values of the pillars' loading wave, set in the scene.
class SettingsManagerComponent : public Engine::Cloneable<SettingsManagerComponent> {
public:
    // Colours of the wave, sampled at a phase in [0, 1].
    Engine::Gradient PillarsGradient;
    // Colour phase offset between neighbouring pillars.
    float PillarsGradientShift = 0.05f;
    // Colour phase advance per second of game time.
    float PillarsGradientSpeed = 0.1f;
    // Sine phase offset between neighbouring pillars, in radians.
    float PillarsMovementShift = 0.3f;
    // Sine amplitude in world units.
    float PillarsMovementHeight = 1.0f;
};

} // namespace Assets::Scripts::Components
