/*
 * Registers a button for began touches and runs its stored action, followed by an optional tap
 * sound.
 */
#include "common/input/CustomButton.h"

#include "common/audio/SoundEffectsManager.h"
#include "common/input/InputSystem.h"
#include "common/exceptions/NotImplementedError.h"
#include "engine/core/GameObject.h"

namespace Assets::Common::Scripts::Components {

void CustomButton::OnStart() {
    // Must come first, because inputSystem is null until the base has resolved it.
    InputSubscriber::OnStart();
    inputSystem->OnBeginTouchSubscribers.push_back(this);
}

const CustomButton::Action& CustomButton::RequiredAction() const {
    if (!action) throw Exceptions::NotImplementedError("Button '" + GetGameObject().GetName() + "' has no action");
    return action;
}

void CustomButton::RunAction(Engine::Vector2 position) const {
    // An exception from here, whether for a missing action or from the action itself, skips the
    // sound.
    RequiredAction()(position);
    if (TapSound) Managers::SoundEffectsManager::PlayIfRegistered(Managers::SoundEffectsManager::Tap);
}

} // namespace Assets::Common::Scripts::Components
