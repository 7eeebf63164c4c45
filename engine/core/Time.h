#pragma once

#include <cstdint>

namespace Engine {

// The game clock, as fixed for the whole frame in step 1.
struct Clock {
    float deltaTime = 0;
    double gameTime = 0;
    double realTimeSinceStartup = 0;
    std::uint64_t frameIndex = 0; // index of the current frame; the first frame is 0
};

// Reads the clock of the current runtime (the hot accessors are inline: routines read them every step).
class Time {
public:
    static float DeltaTime() { return Get().deltaTime; }
    static double GameTime() { return Get().gameTime; }
    static double RealTimeSinceStartup() { return Get().realTimeSinceStartup; }
    static std::uint64_t FrameCount() { return Get().frameIndex; }

private:
    friend class Runtime;
    static const Clock& Get() { return current ? *current : Missing(); }
    [[noreturn]] static const Clock& Missing();
    static inline const Clock* current = nullptr;
};

} // namespace Engine
