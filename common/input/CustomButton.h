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
    CustomButton(const CustomButton&) = default;

    // Resolves the input system, then registers for began touches.
    void OnStart() override;

    // Raised from a touch on a button that has no action yet.
    [[noreturn]] void ThrowNoAction() const;
};

} // namespace Assets::Common::Scripts::Components
