#pragma once

// Browser platform on emscripten's HTML5 API: the platform half of the backend contract.
// Implemented: the canvas sized to the page in device pixels, letterboxed to the scene's aspect;
// the mouse's left button and every finger as touches with small finger ids; Escape and the
// browser's back (a history entry of our own, popstate) as the back key; the page's visibility as
// pause and resume (and a scenario's pause events); a real clock (or a fixed step for scenario
// runs); an input script beside real input, then a filter that may take input before the game;
// data folder; device language from navigator.language (Russian 30, anything else English 10);
// screen sleep through the wake lock where the browser has one.
// Missing: the other mouse buttons, wheel, text entry, gamepads; keys other than the back key.

#include "engine/backend/gles/Letterbox.h"
#include "engine/core/Platform.h"
#include "engine/input/TouchTracker.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct EmscriptenMouseEvent;
struct EmscriptenTouchEvent;
struct EmscriptenKeyboardEvent;
struct EmscriptenVisibilityChangeEvent;

namespace Engine {

class WebPlatform : public IPlatform {
public:
    using InputScript = std::function<void(std::uint64_t frame, Input& input)>;
    using InputFilter = std::function<void(Input& input)>;
    // Told when the page is hidden or shown again, from the browser's event (no frames run while
    // a page is hidden).
    using VisibilityHandler = std::function<void(bool hidden)>;

    struct Options {
        std::string canvas = "#canvas"; // CSS selector of the page's canvas
        int aspectWidth = 540;
        int aspectHeight = 960;
        std::filesystem::path dataPath;
        // Set: every frame advances game and real time by exactly this (scenario runs).
        std::optional<float> fixedDeltaTime;
    };

    // A real frame is never counted as longer than this; a stall does not fast-forward the game.
    static constexpr float MaxDeltaTime = 0.25f;

    // Listens to the canvas, the window and the document; throws std::invalid_argument for
    // aspect sizes that are not positive.
    explicit WebPlatform(Options options);
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;
    ~WebPlatform() override;

    void PollInput(Input& input) override;
    ClockAdvance AdvanceClock() override;
    std::filesystem::path PersistentDataPath() const override { return options.dataPath; }
    int SystemLanguage() const override { return language; }
    void SetSleepTimeout(int timeout) override;
    int ScreenWidth() const override { return letterbox.Viewport().width; }
    int ScreenHeight() const override { return letterbox.Viewport().height; }
    // The page is hidden (another tab, the phone's home screen, a locked screen), or a scenario
    // has the application away.
    bool ApplicationPaused() const override { return hidden || scriptedPause; }
    bool Hidden() const { return hidden; }

    void SetInputScript(InputScript script) { inputScript = std::move(script); }
    void SetInputFilter(InputFilter filter) { inputFilter = std::move(filter); }
    void SetVisibilityHandler(VisibilityHandler handler) { visibilityHandler = std::move(handler); }
    void SetSystemLanguage(int value) { language = value; }
    // A scenario's pause events.
    void SetScriptedPause(bool paused) { scriptedPause = paused; }
    int SleepTimeout() const { return sleepTimeout; }

    const std::string& Canvas() const { return options.canvas; }
    // Where the scene is drawn inside the canvas; refreshed whenever the page's size changes.
    const Letterbox& View() const { return letterbox; }
    // Sizes the canvas to its CSS box in device pixels and fits the scene into it.
    void RefreshCanvasSize();

private:
    static int OnMouse(int type, const EmscriptenMouseEvent* event, void* self);
    static int OnTouch(int type, const EmscriptenTouchEvent* event, void* self);
    static int OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
    static int OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);
    // CSS pixels relative to the canvas → screen pixels of the viewport.
    bool PointerToScreen(double cssX, double cssY, Vector2& screen) const;

    Options options;
    Letterbox letterbox;
    TouchTracker touches;
    InputScript inputScript;
    InputFilter inputFilter;
    VisibilityHandler visibilityHandler;
    double cssWidth = 1, cssHeight = 1;
    bool resized = false;
    bool backPressed = false;
    bool hidden = false;
    bool scriptedPause = false;
    int language = 10;
    int sleepTimeout = 0;
    std::uint64_t frame = 0;
    double startMs = 0;
    double lastMs = 0;
    double fixedRealTime = 0;
};

} // namespace Engine
