#pragma once

// Desktop and phone platform on SDL2: the platform half of the backend contract.
// Implemented: a resizable window (portrait by default) letterboxed to the scene's aspect, F11
// full screen; the left mouse button and every finger as touches with small finger ids; Esc and
// the phone's back key as the back key; a real clock (or a fixed step for recordings); an input
// script beside real input, then a filter that may take input before the game; data folder;
// device language from the preferred locale (English 10, Russian 30, anything else 10); screen
// sleep on or off; closing the window asks the game to quit; the application is paused while the
// window is minimised or hidden, or the system has sent it to the background (phones), and while
// a script says so.
// Missing: the other mouse buttons, wheel, text entry, game controllers; keys other than the back
// key (the game reads no others); a phone's bottom safe-area inset (SDL2 has no query for it).

#include "engine/backend/gles/Letterbox.h"
#include "engine/input/TouchTracker.h"
#include "engine/core/Locale.h"
#include "engine/core/Platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Window;
union SDL_Event;

namespace Engine {

class SdlPlatform : public IPlatform {
public:
    using InputScript = std::function<void(std::uint64_t frame, Input& input)>;
    // Sees the frame's input last and may take from it (a system screen above the game).
    using InputFilter = std::function<void(Input& input)>;

    struct Options {
        std::string title = "Window";
        int width = 540; // window size at start, in window units
        int height = 960;
        int aspectWidth = 540; // the scene's aspect; the viewport keeps it
        int aspectHeight = 960;
        std::filesystem::path dataPath;
        // Set: every frame advances game and real time by exactly this (recordings, screenshots).
        std::optional<float> fixedDeltaTime;
        bool fullscreen = false;
    };

    // A real frame is never counted as longer than this; a stall does not fast-forward the game.
    static constexpr float MaxDeltaTime = 0.25f;

    // Opens the window with an OpenGL ES 3.0 surface; throws std::runtime_error with SDL's reason.
    explicit SdlPlatform(Options options);
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;
    ~SdlPlatform() override;

    void PollInput(Input& input) override;
    ClockAdvance AdvanceClock() override;
    bool QuitRequested() const override { return quit; }
    bool ApplicationPaused() const override { return windowAway || inBackground || scriptedPause; }
    std::filesystem::path PersistentDataPath() const override { return options.dataPath; }
    int SystemLanguage() const override { return language; }
    void SetSleepTimeout(int timeout) override;
    int ScreenWidth() const override { return letterbox.Viewport().width; }
    int ScreenHeight() const override { return letterbox.Viewport().height; }

    void SetInputScript(InputScript script) { inputScript = std::move(script); }
    void SetInputFilter(InputFilter filter) { inputFilter = std::move(filter); }
    // Switches to (or changes) the fixed step; benchmarks slow a scene down to hold one phase.
    void SetFixedDeltaTime(float value) { options.fixedDeltaTime = value; }
    // Overrides the locale's language (recordings play a scenario's device language).
    void SetSystemLanguage(int value) { language = value; }
    void RequestQuit() { quit = true; }
    // A recording's pause events.
    void SetScriptedPause(bool paused) { scriptedPause = paused; }
    void ToggleFullscreen();
    int SleepTimeout() const { return sleepTimeout; }

    SDL_Window* Window() const { return window; }
    // Where the scene is drawn inside the drawable; refreshed on every resize.
    const Letterbox& View() const { return letterbox; }
    // Re-reads the drawable size (the renderer calls it once its surface exists).
    void RefreshDrawableSize();

private:
    void Handle(const SDL_Event& event);
    // Window units to drawable pixels, then to screen pixels.
    bool PointerToScreen(float windowX, float windowY, Vector2& screen) const;

    Options options;
    SDL_Window* window = nullptr;
    Letterbox letterbox;
    TouchTracker touches;
    InputScript inputScript;
    InputFilter inputFilter;
    bool backPressed = false;
    bool quit = false;
    bool windowAway = false;   // minimised or hidden
    bool inBackground = false; // the system's background, on phones
    bool scriptedPause = false;
    int language = EnglishLanguage;
    int sleepTimeout = 0;
    std::uint64_t frame = 0;
    std::uint64_t startTicks = 0;
    std::uint64_t lastTicks = 0;
    double fixedRealTime = 0;
};

} // namespace Engine
