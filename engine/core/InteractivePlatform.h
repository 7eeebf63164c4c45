#pragma once

#include "engine/core/ScreenView.h"
#include "engine/core/Locale.h"
#include "engine/core/Platform.h"
#include "engine/input/TouchTracker.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace Engine {

// What the platforms a person plays on (the desktop window, the browser page) have in common:
// the scene over their whole drawable, with the insets the system draws over; touches from their pointers and a back press,
// gathered between frames and handed over at PollInput, then a script's input beside them and a
// filter that sees the frame's input last; a real clock, or a fixed step for recordings and
// scenario runs; the device language, the sleep setting and a script's pause.
class InteractivePlatform : public IPlatform {
public:
    using InputScript = std::function<void(std::uint64_t frame, Input& input)>;
    // Sees the frame's input last and may take from it (a system screen above the game).
    using InputFilter = std::function<void(Input& input)>;

    // A real frame is never counted as longer than this; a stall does not fast-forward the game.
    static constexpr float MaxDeltaTime = 0.25f;

    InteractivePlatform(const InteractivePlatform&) = delete;
    InteractivePlatform& operator=(const InteractivePlatform&) = delete;

    void PollInput(Input& input) final;
    ClockAdvance AdvanceClock() final;
    int SystemLanguage() const override { return language; }
    void SetSleepTimeout(int timeout) final;
    int ScreenWidth() const override { return view.Viewport().width; }
    int ScreenHeight() const override { return view.Viewport().height; }
    ScreenInsets SafeAreaInsets() const override { return insets; }
    float PixelsPerPoint() const override { return pixelsPerPoint; }

    void SetInputScript(InputScript script) { inputScript = std::move(script); }
    void SetInputFilter(InputFilter filter) { inputFilter = std::move(filter); }
    // Switches to (or changes) the fixed step; benchmarks slow a scene down to hold one phase.
    void SetFixedDeltaTime(float value) { fixedDeltaTime = value; }
    // Overrides the locale's language (recordings play a scenario's device language).
    void SetSystemLanguage(int value) { language = value; }
    // A script's pause events.
    void SetScriptedPause(bool paused) { scriptedPause = paused; }
    int SleepTimeout() const { return sleepTimeout; }
    // Where the scene is drawn inside the drawable; refreshed whenever the drawable's size changes.
    const ScreenView& View() const { return view; }

protected:
    // `step`: set, every frame advances game and real time by exactly this.
    explicit InteractivePlatform(std::optional<float> step) : fixedDeltaTime(step) {}

    // Takes the device's events since the last frame into `touches` and `backPressed`.
    virtual void GatherInput() = 0;
    // Seconds on the platform's real clock, from any origin.
    virtual double RealSeconds() const = 0;
    // Keeps the screen from sleeping, or lets it sleep again.
    virtual void KeepScreenOn(bool on) = 0;
    // The real clock starts here; the constructor of the platform calls it last.
    void StartClock() { startSeconds = lastSeconds = RealSeconds(); }

    ScreenView view;
    ScreenInsets insets; // screen pixels
    float pixelsPerPoint = 1;
    TouchTracker touches;
    bool backPressed = false;
    bool scriptedPause = false;
    int language = EnglishLanguage;

private:
    InputScript inputScript;
    InputFilter inputFilter;
    std::optional<float> fixedDeltaTime;
    int sleepTimeout = 0;
    std::uint64_t frame = 0;
    double startSeconds = 0;
    double lastSeconds = 0;
    double fixedRealTime = 0;
};

} // namespace Engine
