#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class RectTransform;
}

namespace Assets::Common::Scripts::Components {

// Swings its element's scale linearly between minScale and maxScale times the scale it was
// created with, `duration` seconds each way, growing first.
class PulsingUiComponent : public Engine::Cloneable<PulsingUiComponent> {
public:
    PulsingUiComponent() = default;
    PulsingUiComponent(float minScale, float maxScale, float duration)
        : minScale(minScale), maxScale(maxScale), duration(duration) {}

    float MinScale() const { return minScale; }
    float MaxScale() const { return maxScale; }
    float Duration() const { return duration; }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    float minScale = 0.98f;
    float maxScale = 1.02f;
    float duration = 0.65f;
    float currentTime = 0;
    bool upScale = true;
    Engine::RectTransform* rectTransform = nullptr;
    Engine::Vector3 initialScale{1, 1, 1};
    Engine::Vector3 startScale{1, 1, 1};
};

} // namespace Assets::Common::Scripts::Components
