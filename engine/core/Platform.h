#pragma once

// The written backend contract: everything a platform supplies to the engine. The null backend
// (engine/backend/null) is the template for new ones.

#include <filesystem>

namespace Engine {

class Input;
class Runtime;

// Screen pixels along each edge that the system draws over or that cannot be touched (a notch, a
// rounded corner, a phone's gesture bar or home indicator); 0 where nothing does.
struct ScreenInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};

struct ClockAdvance {
    float deltaTime = 0;             // game seconds this frame
    double realTimeSinceStartup = 0; // wall-clock seconds since the platform started
};

// Platform half: input, clock, device facts.
class IPlatform {
public:
    virtual ~IPlatform() = default;

    // Step 1 of the frame: this frame's touches and keys, then the clock.
    virtual void PollInput(Input& input) = 0;
    virtual ClockAdvance AdvanceClock() = 0;
    // True once the player or the system asked the game to close.
    virtual bool QuitRequested() const { return false; }
    // True while the application is away: minimised, hidden or sent to the background. Read at
    // step 1 of each frame, after PollInput; a change reaches the components' OnApplicationPause.
    virtual bool ApplicationPaused() const { return false; }

    virtual std::filesystem::path PersistentDataPath() const = 0;
    // The platform's system-language number (English 10, Russian 30).
    virtual int SystemLanguage() const = 0;
    virtual void SetSleepTimeout(int timeout) = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual ScreenInsets SafeAreaInsets() const { return {}; }
    // Screen pixels per point: a CSS pixel in a browser, a window unit on a desktop. What must keep
    // a size in the hand (a thumb's target) is measured in points.
    virtual float PixelsPerPoint() const { return 1; }
};

// Renderer half: draws the scene data after the frame's logic (step 7).
class IRenderer {
public:
    virtual ~IRenderer() = default;
    virtual void Render(Runtime& runtime) = 0;
};

} // namespace Engine
