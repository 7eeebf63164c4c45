/*
 * Deactivates its own game object as soon as the component is created.
 */
#include "common/core/TestComponent.h"

#include "engine/core/GameObject.h"

namespace Assets::Common::Scripts::Components {

void TestComponent::OnCreate() { GetGameObject().SetActive(false); }

} // namespace Assets::Common::Scripts::Components
