#pragma once

// Vibration through the page's navigator.vibrate, where the browser has it (phones' browsers; a
// desktop browser may have the call and do nothing). Without it no device is made.
// Implemented: one buzz of a length. Missing: patterns, intensity.

#include "engine/core/Haptics.h"

#include <memory>

namespace Engine {

class WebHaptics : public IHapticsDevice {
public:
    // Null when the browser has no navigator.vibrate.
    static std::unique_ptr<WebHaptics> Open();

    void Vibrate(int milliseconds) override;

private:
    WebHaptics() = default;
};

} // namespace Engine
