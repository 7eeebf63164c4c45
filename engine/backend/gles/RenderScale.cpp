/*
 * Adjusts the drawing scale from averaged frame times, one decision per full window. Update
 * gathers frames, then steps the scale down, takes a useless step back, or probes upwards; the
 * counters it carries between windows decide which. Fix clears those counters, apart from the
 * current probe wait, and a fixed value bypasses the measuring.
 */
#include "engine/backend/gles/RenderScale.h"

#include <algorithm>

namespace Engine {

void RenderScale::Fix(std::optional<float> value) {
    fixed = value;
    if (value) scale = std::clamp(*value, MinScale, 1.0f);
    windowSeconds = 0;
    windowFrames = 0;
    steadyFrames = 0;
    probing = false;
    beforeStepDown = 0;
    downHeldFrames = 0;
}

float RenderScale::LowerBound(int shortSide) {
    if (shortSide <= MinSceneShortSide) return 1;
    // A short side of 720 gives 540 / 720 = 0.75; from 1080 upwards MinScale decides.
    return std::max(MinScale, static_cast<float>(MinSceneShortSide) / static_cast<float>(shortSide));
}

float RenderScale::Current() const { return scale; }

float RenderScale::Update(double seconds, int shortSide) {
    if (fixed) return scale;
    const float lower = LowerBound(shortSide);
    scale = std::clamp(scale, lower, 1.0f);
    windowSeconds += seconds;
    if (++windowFrames < WindowFrames) return scale;
    const double average = windowSeconds / windowFrames;
    windowSeconds = 0;
    windowFrames = 0;
    downHeldFrames = std::max(0, downHeldFrames - WindowFrames);
    const double judged = beforeStepDown;
    beforeStepDown = 0;
    if (average > budget * 1.1) {
        if (probing) probeFrames = std::min(probeFrames * 2, LongestProbeFrames);
        probing = false;
        steadyFrames = 0;
        // The window right after a step down is its only trial: from an average of 20 ms, anything
        // above 19 ms counts as no gain.
        if (judged > 0 && average > judged * (1 - MinGain)) {
            scale = std::min(1.0f, scale + Step); // the step down bought nothing: back, and hold
            downHeldFrames = LongestProbeFrames;
        } else if (downHeldFrames == 0 && scale > lower) {
            beforeStepDown = average;
            scale = std::max(lower, scale - Step);
        }
    } else {
        if (probing) probeFrames = FirstProbeFrames; // the step up held
        probing = false;
        steadyFrames += WindowFrames;
        if (scale < 1 && steadyFrames >= probeFrames) {
            steadyFrames = 0;
            probing = true;
            scale = std::min(1.0f, scale + Step);
        }
    }
    return scale;
}

} // namespace Engine
