/*
 * Turns gathered device events and a clock into one frame's input and time step. PollInput runs
 * its sources in a fixed order and clears the back press once delivered, so it counts for one
 * frame. AdvanceClock raises the frame number that PollInput passes to the script.
 */
#include "engine/core/InteractivePlatform.h"

#include "engine/core/Application.h"
#include "engine/input/Input.h"

#include <algorithm>

namespace Engine {

void InteractivePlatform::PollInput(Input& input) {
    GatherInput();
    touches.Emit(input);
    if (backPressed) input.PressBackKey();
    backPressed = false;
    if (inputScript) inputScript(frame, input);
    if (inputFilter) inputFilter(input);
}

ClockAdvance InteractivePlatform::AdvanceClock() {
    ++frame;
    if (fixedDeltaTime) {
        fixedRealTime += *fixedDeltaTime;
        return {*fixedDeltaTime, fixedRealTime};
    }
    const double now = RealSeconds();
    const float delta = static_cast<float>(now - lastSeconds);
    lastSeconds = now;
    // After a stall of 2 seconds the delta is cut to 0.25, while the real time returned still
    // includes the full 2 seconds.
    return {std::clamp(delta, 0.0f, MaxDeltaTime), now - startSeconds};
}

void InteractivePlatform::SetSleepTimeout(int timeout) {
    sleepTimeout = timeout;
    KeepScreenOn(timeout == Application::NeverSleep);
}

} // namespace Engine
