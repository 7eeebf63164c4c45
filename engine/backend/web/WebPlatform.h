#pragma once

// Browser platform on emscripten's HTML5 API: the platform half of the backend contract.
// Implemented: the canvas sized to the page in device pixels, the scene over all of it; the page's
// safe-area insets (env(safe-area-inset-*)) and its device pixel ratio as pixels per point;
// the mouse's left button and every finger as touches with small finger ids; Escape, and the
// browser's back while the back key is wanted (a history entry of our own, popstate), as the back
// key; the page's visibility as
// pause and resume (and a scenario's pause events); a real clock (or a fixed step for scenario
// runs); an input script beside real input, then a filter that may take input before the game;
// data folder; device language from navigator.language (Russian 30, anything else English 10);
// screen sleep through the wake lock where the browser has one.
// Missing: the other mouse buttons, wheel, text entry, gamepads; keys other than the back key.

#include "engine/core/InteractivePlatform.h"

#include <functional>
#include <optional>
#include <string>

struct EmscriptenMouseEvent;
struct EmscriptenTouchEvent;
struct EmscriptenKeyboardEvent;
struct EmscriptenVisibilityChangeEvent;

namespace Engine {

class WebPlatform : public InteractivePlatform {
public:
    // Told when the page is hidden or shown again, from the browser's event (no frames run while
    // a page is hidden).
    using VisibilityHandler = std::function<void(bool hidden)>;

    struct Options {
        std::string canvas = "#canvas"; // CSS selector of the page's canvas
        std::filesystem::path dataPath;
        // Set: every frame advances game and real time by exactly this (scenario runs).
        std::optional<float> fixedDeltaTime;
    };

    // Listens to the canvas, the window and the document.
    explicit WebPlatform(Options options);
    ~WebPlatform() override;

    std::filesystem::path PersistentDataPath() const override { return options.dataPath; }
    // The page is hidden (another tab, the phone's home screen, a locked screen), or a scenario
    // has the application away.
    bool ApplicationPaused() const override { return hidden || scriptedPause; }
    bool Hidden() const { return hidden; }

    void SetVisibilityHandler(VisibilityHandler handler) { visibilityHandler = std::move(handler); }

    // Whether the browser's back comes to the game as the back key (true) or goes to the browser,
    // which leaves the page as a phone app's back leaves the app (false, the start). Told every
    // frame: a back press takes the entry away, and it is put back only while still wanted. Escape
    // is the back key either way.
    void WantBackKey(bool wanted);

    const std::string& Canvas() const { return options.canvas; }
    // Sizes the canvas to its CSS box in device pixels, fits the scene into it and reads the insets.
    void RefreshCanvasSize();

private:
    void GatherInput() override;
    double RealSeconds() const override;
    void KeepScreenOn(bool on) override;
    static int OnMouse(int type, const EmscriptenMouseEvent* event, void* self);
    static int OnTouch(int type, const EmscriptenTouchEvent* event, void* self);
    static int OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
    static int OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);
    // CSS pixels relative to the canvas → screen pixels of the viewport.
    bool PointerToScreen(double cssX, double cssY, Vector2& screen) const;

    Options options;
    VisibilityHandler visibilityHandler;
    double cssWidth = 1, cssHeight = 1;
    bool resized = false;
    bool hidden = false;
};

} // namespace Engine
