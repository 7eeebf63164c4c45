/*
 * Projects the world point through the main camera, turns the screen position into the parent's
 * space and writes it as the element's local position.
 */
#include "engine/ui/WorldAnchor.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace Engine {

void WorldAnchor::Follow() {
    const Camera* camera = Camera::Main();
    GameObject* parent = GetGameObject().Parent();
    if (!camera || !parent) return;
    const Vector3 screen = camera->WorldToScreenPoint(worldPoint);
    // Zero or negative depth means the point is not in front of the camera, so the last position
    // stays.
    if (screen.z <= 0) return;
    // A root canvas's world units are screen pixels.
    const Vector3 local = parent->GetTransform().InverseTransformPoint({screen.x, screen.y, 0});
    Transform& t = GetTransform();
    // Only x and y follow the point; the element keeps its own depth.
    t.SetLocalPosition({local.x, local.y, t.LocalPosition().z});
}

} // namespace Engine
