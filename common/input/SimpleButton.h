#pragma once

#include "common/input/CustomButton.h"

namespace Assets::Common::Scripts::Components {

// Runs its action and nothing else; window backgrounds and the settings buttons build on it.
class SimpleButton : public Engine::Cloneable<SimpleButton, CustomButton> {
public:
    SimpleButton() = default;
    // A copy has no action until it is initialized.
    SimpleButton(const SimpleButton& other) : Cloneable(other) {}

    void Initialize(Action value) { SetAction(std::move(value)); }
    // Throws NotImplementedError when no action was given.
    void TouchBeganCallback(Engine::Vector2 position) override { RunAction(position); }
};

} // namespace Assets::Common::Scripts::Components
