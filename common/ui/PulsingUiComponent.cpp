/*
 * Runs currentTime from 0 to 1 for each swing and blends the scale from startScale to the current
 * target.
 */
#include "common/ui/PulsingUiComponent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Assets::Common::Scripts::Components {

void PulsingUiComponent::OnCreate() {
    rectTransform = GetGameObject().GetComponent<Engine::RectTransform>();
    initialScale = GetTransform().LocalScale();
    startScale = initialScale * minScale;
}

void PulsingUiComponent::OnUpdate() {
    if (currentTime >= 1) {
        // The target just reached becomes the next start, so the scale does not jump when the
        // direction flips.
        startScale = initialScale * (upScale ? maxScale : minScale);
        upScale = !upScale;
        currentTime = 0;
    }
    currentTime += Engine::Time::DeltaTime() / duration;
    // A long frame can overshoot 1; clamping stops the scale at its target.
    const float t = std::clamp(currentTime, 0.0f, 1.0f);
    const Engine::Vector3 target = initialScale * (upScale ? maxScale : minScale);
    GetTransform().SetLocalScale(startScale + (target - startScale) * t);
}

} // namespace Assets::Common::Scripts::Components
