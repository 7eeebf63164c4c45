#pragma once

#include "engine/core/Component.h"

namespace Engine {
class Image;
}

namespace Assets::Common::Scripts::Components {

// A fill image showing currentValue out of maxValue.
class ProgressBar : public Engine::Cloneable<ProgressBar> {
public:
    ProgressBar() = default;
    explicit ProgressBar(Engine::Image* progressImage) : progressImage(progressImage) {}

    // Starts over at 0 without touching the image.
    void SetMaxValue(double value);
    // Leaves the image alone while the maximum is 0.
    void SetCurrentValue(double value);
    // An indeterminate bar has no look yet: raises NotImplementedError.
    [[noreturn]] void SetInfinity();

    double MaxValue() const { return maxValue; }
    double CurrentValue() const { return currentValue; }
    void SetProgressImage(Engine::Image* value) { progressImage = value; }

    void RemapReferences(const Engine::ObjectMap& map) override;

private:
    double maxValue = 0;
    double currentValue = 0;
    Engine::Image* progressImage = nullptr;
};

} // namespace Assets::Common::Scripts::Components
