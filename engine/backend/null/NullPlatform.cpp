/*
 * Advances a simulated clock by a fixed step per call and passes the frame number, 0 until the
 * first advance, to an optional input script.
 */
#include "engine/backend/null/NullPlatform.h"

#include "engine/input/Input.h"

namespace Engine {

NullPlatform::NullPlatform(float fixedDeltaTime, std::filesystem::path path, int systemLanguage)
    : deltaTime(fixedDeltaTime), dataPath(std::move(path)), language(systemLanguage) {}

void NullPlatform::PollInput(Input& input) {
    if (inputScript) inputScript(frame, input);
}

ClockAdvance NullPlatform::AdvanceClock() {
    ++frame;
    realTime += deltaTime;
    return {deltaTime, realTime};
}

} // namespace Engine
