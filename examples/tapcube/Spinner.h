#pragma once

#include "engine/core/Component.h"

namespace TapCube {

// Turns its object about the vertical axis, and a little about the horizontal one, at a steady
// rate of game time.
class Spinner : public Engine::Cloneable<Spinner> {
public:
    float degreesPerSecond = 90;

    // Degrees turned about the vertical axis so far.
    float Angle() const { return angle; }

protected:
    void OnUpdate() override;

private:
    float angle = 0;
};

} // namespace TapCube
