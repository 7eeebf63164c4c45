#pragma once

#include "common/input/ITouchSubscriber.h"
#include "engine/core/Component.h"

namespace Assets::Common::Scripts::Systems {
class InputSystem;
}

namespace Assets::Common::Scripts::Components {

// Base of every touch-reacting component. Finds the input system when its object first becomes
// active; each subclass then adds itself to the list of the callback it implements. On destruction
// one entry is removed from each list whose interface it implements.
class InputSubscriber : public Engine::Component, public virtual Contracts::ITouchSubscriber {
public:
    bool BlockInput() const override { return blockInput; }
    void SetBlockInput(bool value) override { blockInput = value; }

protected:
    InputSubscriber() = default;
    // A copy keeps the scene settings and is a new subscriber: it has no input system until it starts.
    InputSubscriber(const InputSubscriber& other) : Engine::Component(other), blockInput(other.blockInput) {}

    void OnStart() override;
    void OnDestroy() override;

    bool blockInput = true;
    Systems::InputSystem* inputSystem = nullptr;
};

} // namespace Assets::Common::Scripts::Components
