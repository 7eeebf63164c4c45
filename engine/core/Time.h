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

// Reads the clock of the current runtime.
class Time {
public:
    static float DeltaTime();
    static double GameTime();
    static double RealTimeSinceStartup();
    static std::uint64_t FrameCount();
};

} // namespace Engine
