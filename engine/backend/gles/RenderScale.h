#pragma once

#include <optional>

namespace Engine {

// The share of the viewport's resolution the 3D pass draws at, chosen from the measured frame
// time: after a window of frames over the budget it steps down, and after a stretch of frames
// within it, it tries a step up (and waits twice as long before the next try when that step
// costs the budget again). It never goes above 1, nor below what keeps the scene's short side at
// MinSceneShortSide pixels, nor below MinScale: only a viewport of more pixels than a phone's at
// a device pixel ratio of 2 (540 × 960 points) is ever drawn smaller. A step down that does not
// make the frames at least MinGain faster is taken back, and no step down is tried again for
// LongestProbeFrames: where the stretch costs what the smaller pass saves (a software GL), a
// lower scale is only slower. Fixed, it holds one scale (scenario runs and screenshots, so
// pictures stay comparable).
class RenderScale {
public:
    static constexpr float MinScale = 0.5f;
    static constexpr int MinSceneShortSide = 540;
    static constexpr float Step = 0.125f;
    static constexpr int WindowFrames = 30;      // frames averaged per decision
    static constexpr int FirstProbeFrames = 120; // within the budget this long before a step up
    static constexpr int LongestProbeFrames = 1920;
    static constexpr double MinGain = 0.05; // of the frame time, for a step down to stay

    explicit RenderScale(double budgetSeconds = 1.0 / 60.0) : budget(budgetSeconds) {}

    // nullopt: chosen from the frame time.
    void Fix(std::optional<float> scale);
    bool IsFixed() const { return fixed.has_value(); }

    // The lowest scale for a viewport whose shorter side is `shortSide` pixels.
    static float LowerBound(int shortSide);

    // One frame took `seconds` (present to present) on a viewport with that shorter side; returns
    // the scale for the next frame.
    float Update(double seconds, int shortSide);
    float Current() const;

private:
    double budget;
    std::optional<float> fixed;
    float scale = 1;
    double windowSeconds = 0;
    int windowFrames = 0;
    int steadyFrames = 0;
    int probeFrames = FirstProbeFrames;
    bool probing = false;      // the last change was a step up, not yet seen to hold
    double beforeStepDown = 0; // the average before the last step down, while it is not yet judged
    int downHeldFrames = 0;    // frames left before a step down is tried again
};

} // namespace Engine
