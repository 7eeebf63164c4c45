#pragma once

#include "engine/core/Math.h"

#include <optional>

namespace Assets::Common::Scripts::Helpers {

class TouchHelper {
public:
    // Where the main camera's ray through the screen point first meets a collider on the layers of
    // LayerMask (all layers when absent), or the zero vector. showDebug draws the ray's first ten units
    // in yellow. Throws std::logic_error when there is no main camera.
    static Engine::Vector3 GetTouchPoint(Engine::Vector2 touchPosition, std::optional<int> LayerMask = std::nullopt,
                                         bool showDebug = false);
};

} // namespace Assets::Common::Scripts::Helpers
