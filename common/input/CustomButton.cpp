/*
 * Puts the button on the began-touch list at start and hands out its action only when there is
 * one. The base class takes the entry off again on destruction.
 */
#include "common/input/CustomButton.h"

#include "common/input/InputSystem.h"
#include "common/exceptions/NotImplementedError.h"
#include "engine/core/GameObject.h"

namespace Assets::Common::Scripts::Components {

void CustomButton::OnStart() {
    InputSubscriber::OnStart();
    // Needs the base OnStart to have run, since that sets inputSystem.
    inputSystem->OnBeginTouchSubscribers.push_back(this);
}

const CustomButton::Action& CustomButton::RequiredAction() const {
    if (!action) throw Exceptions::NotImplementedError("Button '" + GetGameObject().GetName() + "' has no action");
    return action;
}

} // namespace Assets::Common::Scripts::Components
