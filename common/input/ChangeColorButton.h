#pragma once

#include "common/coroutines/ICoroutineBuilder.h"
#include "common/input/CustomButton.h"
#include "engine/render/Color.h"

namespace Engine {
class Image;
}

namespace Assets::Common::Scripts::Components {

// Runs its action, then shows PressedColor on its image for 0.2 s.
class ChangeColorButton : public CustomButton {
public:
    // Throws std::logic_error when the object has no image.
    void Initialize(Action value);
    // Throws NotImplementedError when no action was given.
    void TouchBeganCallback(Engine::Vector2 position) override;

    virtual Engine::Color PressedColor() const = 0;

protected:
    ChangeColorButton() = default;
    // A copy has no action and no chain until it is initialized; its image is taken on creation.
    ChangeColorButton(const ChangeColorButton& other) : CustomButton(other) {}

    void OnCreate() override;
    void OnDestroy() override;

private:
    Coroutines::BuilderPtr pressCoroutine;
    Engine::Image* image = nullptr;
    Engine::Color initialColor;
};

} // namespace Assets::Common::Scripts::Components
