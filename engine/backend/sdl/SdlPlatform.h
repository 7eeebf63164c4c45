#pragma once

// Desktop and phone platform on SDL2: the platform half of the backend contract.
// Implemented: a resizable window (portrait by default) that the scene fills at any size, F11
// full screen (laid out for the size the window really has, which without a window manager is
// the size it had); high-density displays (pixels per point from the drawable against the window); the left mouse button and every finger as touches with small finger ids; Esc and
// the phone's back key as the back key; a real clock (or a fixed step for recordings); an input
// script beside real input, then a filter that may take input before the game; data folder;
// device language from the preferred locale (English 10, Russian 30, anything else 10); screen
// sleep on or off; closing the window asks the game to quit; the application is paused while the
// window is minimised or hidden, or the system has sent it to the background (phones), and while
// a script says so.
// Missing: the other mouse buttons, wheel, text entry, game controllers; keys other than the back
// key (the game reads no others); a phone's safe-area insets (SDL2 has no query for them).

#include "engine/core/InteractivePlatform.h"

#include <optional>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace Engine {

class SdlPlatform : public InteractivePlatform {
public:
    struct Options {
        std::string title = "Window";
        int width = 540; // window size at start, in window units
        int height = 960;
        std::filesystem::path dataPath;
        // Set: every frame advances game and real time by exactly this (recordings, screenshots).
        std::optional<float> fixedDeltaTime;
        bool fullscreen = false;
    };

    // Opens the window with an OpenGL ES 3.0 surface; throws std::runtime_error with SDL's reason.
    explicit SdlPlatform(Options options);
    ~SdlPlatform() override;

    bool QuitRequested() const override { return quit; }
    bool ApplicationPaused() const override { return windowAway || inBackground || scriptedPause; }
    std::filesystem::path PersistentDataPath() const override { return options.dataPath; }

    void RequestQuit() { quit = true; }
    void ToggleFullscreen();

    SDL_Window* Window() const { return window; }
    // Re-reads the drawable size (the renderer calls it once its surface exists, the window's
    // size and full-screen events call it).
    void RefreshDrawableSize();

private:
    void GatherInput() override;
    double RealSeconds() const override;
    void KeepScreenOn(bool on) override;
    void Handle(const SDL_Event& event);
    // Window units to drawable pixels, then to screen pixels.
    bool PointerToScreen(float windowX, float windowY, Vector2& screen) const;

    Options options;
    SDL_Window* window = nullptr;
    bool quit = false;
    bool windowAway = false;   // minimised or hidden
    bool inBackground = false; // the system's background, on phones
    bool sizeInDoubt = false;  // the display server's window size differs from SDL's
};

} // namespace Engine
