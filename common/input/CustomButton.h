#pragma once

#include "common/input/InputSubscriber.h"

#include <functional>

namespace Assets::Common::Scripts::Components {

// A button acts the moment a finger goes down on it; there is no release or cancel.
class CustomButton : public InputSubscriber, public virtual Contracts::ITouchBeginSubscriber {
public:
    using Action = std::function<void(Engine::Vector2)>;

protected:
    CustomButton() = default;
    // A copy has no action until it is initialized.
    CustomButton(const CustomButton& other) : InputSubscriber(other) {}

    // Resolves the input system, then registers for began touches.
    void OnStart() override;

    void SetAction(Action value) { action = std::move(value); }
    // What a touch runs; throws NotImplementedError while no action was given.
    const Action& RequiredAction() const;

private:
    Action action;
};

} // namespace Assets::Common::Scripts::Components
