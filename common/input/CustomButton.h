#pragma once

#include "common/input/InputSubscriber.h"

#include <functional>

namespace Assets::Common::Scripts::Components {

// A button acts the moment a finger goes down on it; there is no release or cancel.
class CustomButton : public InputSubscriber, public virtual Contracts::ITouchBeginSubscriber {
public:
    using Action = std::function<void(Engine::Vector2)>;

    // Scene setting: a touch that runs the action is heard as a tap; false for a control whose
    // action makes a sound of its own (a window's shade and its close button).
    bool TapSound = true;

protected:
    CustomButton() = default;
    // A copy has no action until it is initialized.
    CustomButton(const CustomButton& other) : InputSubscriber(other), TapSound(other.TapSound) {}

    // Resolves the input system, then registers for began touches.
    void OnStart() override;

    void SetAction(Action value) { action = std::move(value); }
    // What a touch runs; throws NotImplementedError while no action was given.
    const Action& RequiredAction() const;
    // Runs the action, then the tap sound (so a sound switched off by the action is not heard).
    // Throws as RequiredAction does.
    void RunAction(Engine::Vector2 position) const;

private:
    Action action;
};

} // namespace Assets::Common::Scripts::Components
