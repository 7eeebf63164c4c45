#pragma once

#include "common/coroutines/ICoroutineBuilder.h"
#include "engine/core/Component.h"

#include <string>

namespace Engine {
class RectTransform;
class TextLabel;
} // namespace Engine

namespace Assets::Common::Scripts::Components {

// A dial: the arrow turns from +90° (0) to −90° (1) about its z axis and the label shows the
// percentage. A new value swings to a random point first, then settles.
class RoundIndicator : public Engine::Cloneable<RoundIndicator> {
public:
    static constexpr float SwingDuration = 0.3f;
    static constexpr float SettleDuration = 0.1f;

    RoundIndicator() = default;
    RoundIndicator(Engine::RectTransform* arrow, Engine::TextLabel* percenText)
        : arrow(arrow), percenText(percenText) {}
    // A copy has no animation of its own running.
    RoundIndicator(const RoundIndicator& other)
        : Engine::Cloneable<RoundIndicator>(other), arrow(other.arrow), percenText(other.percenText) {}
    RoundIndicator& operator=(const RoundIndicator&) = delete;

    // Starts the animation towards value (0 … 1), stopping one still running; returns its routine.
    Engine::RoutineHandle SetValue(float value);
    // The arrow and the label for this value at once.
    void Show(float value);

    static float AngleOf(float value) { return 90.0f - 180.0f * value; }
    static std::string TextOf(float value);

    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    void OnDestroy() override;

private:
    Engine::RectTransform* arrow = nullptr;
    Engine::TextLabel* percenText = nullptr;
    Coroutines::BuilderPtr activeCoroutine;
};

} // namespace Assets::Common::Scripts::Components
