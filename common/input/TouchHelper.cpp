/*
 * Turns a screen point into a world point by casting the main camera's ray against the physics
 * colliders.
 */
#include "common/input/TouchHelper.h"

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Debug.h"

#include <stdexcept>

namespace Assets::Common::Scripts::Helpers {

Engine::Vector3 TouchHelper::GetTouchPoint(Engine::Vector2 touchPosition, std::optional<int> LayerMask,
                                           bool showDebug) {
    Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) throw std::logic_error("There is no main camera");
    Engine::Ray ray = camera->ScreenPointToRay({touchPosition.x, touchPosition.y, 0});
    if (showDebug) Engine::Debug::DrawRay(ray.origin, ray.direction * 10, Engine::Color::Yellow());
    Engine::RaycastHit hit;
    if (Engine::Physics::Raycast(ray, hit, Engine::Physics::Infinity, LayerMask.value_or(Engine::LayerMask::AllLayers)))
        return hit.point;
    // A miss is not reported as such: a caller cannot tell it from a hit exactly at the world
    // origin.
    return Engine::Vector3::Zero();
}

} // namespace Assets::Common::Scripts::Helpers
