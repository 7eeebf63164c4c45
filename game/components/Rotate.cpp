/*
 * Turns the object each update by frame time times rotationSpeed: at 90, a 0.5 s frame adds 45
 * degrees.
 */
#include "game/components/Rotate.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Assets::Scripts::Components {

void Rotate::OnUpdate() {
    Engine::Transform& t = GetTransform();
    float degrees = Engine::Time::DeltaTime() * rotationSpeed;
    t.SetLocalRotation(t.LocalRotation() * Engine::Quaternion::AngleAxis(degrees, Engine::Vector3::Forward()));
}

} // namespace Assets::Scripts::Components
