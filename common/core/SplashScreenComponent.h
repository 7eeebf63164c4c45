#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <vector>

namespace Engine {
class Graphic;
}

namespace Assets::Common::Scripts::Components {

// The start scene's splash overlay; faded out once the player has signed in.
class SplashScreenComponent : public Engine::Cloneable<SplashScreenComponent> {
public:
    static constexpr float FadeSeconds = 0.5f;

    void Show();
    // Fades every graphic from 1 to 0, then deactivates the splash, then calls afterAction if given.
    void Hide(std::function<void()> afterAction = nullptr);

    const std::vector<Engine::Graphic*>& Graphics() const { return graphics; }

protected:
    // Gathers the graphics of the splash and all its descendants, inactive ones included.
    void OnCreate() override;

private:
    std::vector<Engine::Graphic*> graphics;
};

} // namespace Assets::Common::Scripts::Components
