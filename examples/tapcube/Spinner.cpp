/*
 * Advances an angle by frame time and sets the object's rotation from it.
 */
#include "Spinner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"

#include <cmath>

namespace TapCube {

void Spinner::OnUpdate() {
    // Wrapping keeps the angle small and precise: 359 plus 1.5 gives 0.5.
    angle = std::fmod(angle + degreesPerSecond * Engine::Time::DeltaTime(), 360.0f);
    GetGameObject().GetTransform().SetLocalRotation(Engine::Quaternion::Euler(25, angle, 0));
}

} // namespace TapCube
