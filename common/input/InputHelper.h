#pragma once

#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <vector>

namespace Assets::Common::Scripts::Helpers {

class InputHelper {
public:
    // The platform's touch records of this frame, unchanged.
    static const std::vector<Engine::Touch>& GetTouches();
    // Each touch, in platform order, at distanceFromCamera in front of the main camera. Empty without a
    // touch; with touches and no main camera it throws std::logic_error.
    static std::vector<Engine::Vector3> GetTouchesPositionsInWorld(float distanceFromCamera);
};

} // namespace Assets::Common::Scripts::Helpers
