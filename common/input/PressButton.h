#pragma once

#include "common/coroutines/ICoroutineBuilder.h"
#include "common/input/CustomButton.h"

namespace Engine {
class RectTransform;
}

namespace Assets::Common::Scripts::Components {

// Runs its action, then shrinks to 90 % of its rest scale over 0.1 s and holds the rest scale for
// another 0.1 s. A press during the animation restarts it from the rest scale.
class PressButton : public Engine::Cloneable<PressButton, CustomButton> {
public:
    PressButton() = default;
    // A copy has no action and no chains of its own until it is initialized.
    PressButton(const PressButton& other) : Cloneable(other) {}

    // The last call wins: it replaces the action and rebuilds the chain from the scale of that moment.
    virtual void Initialize(Action callback);
    // Throws NotImplementedError when no action was given.
    void TouchBeganCallback(Engine::Vector2 position) override;

    bool IsAnimating() const { return activeCoroutine != nullptr; }

protected:
    void OnDestroy() override;

private:
    Coroutines::BuilderPtr pressCoroutine;
    Engine::RectTransform* rectTransform = nullptr;
    Coroutines::BuilderPtr activeCoroutine;
};

} // namespace Assets::Common::Scripts::Components
