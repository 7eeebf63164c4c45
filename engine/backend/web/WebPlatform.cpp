#include "engine/backend/web/WebPlatform.h"

#include "engine/core/Locale.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

// The browser's back has no event of its own: a history entry of ours is pushed, and leaving it
// (popstate) is counted as one back press, after which the entry is pushed again. Entries pushed
// without a user gesture may be skipped by the back button, so the first gesture pushes one too.
// clang-format off
EM_JS(void, brev_web_history_install, (), {
    Module.brevBackPresses = 0;
    Module.brevHistoryArmed = false;
    var push = function() { history.pushState({engineBack: true}, ""); };
    push();
    window.addEventListener('popstate', function() {
        Module.brevBackPresses++;
        push();
    });
    var arm = function() {
        if (Module.brevHistoryArmed) return;
        Module.brevHistoryArmed = true;
        push();
    };
    window.addEventListener('pointerdown', arm, true);
    window.addEventListener('keydown', arm, true);
});

EM_JS(int, brev_web_take_back_presses, (), {
    var n = Module.brevBackPresses | 0;
    Module.brevBackPresses = 0;
    return n;
});

EM_JS(void, brev_web_language, (char* out, int size), {
    stringToUTF8(String(navigator.language || ""), out, size);
});

// The screen stays on while the game asks for it, where the browser offers a wake lock.
EM_JS(void, brev_web_wake_lock, (int keepOn), {
    if (!keepOn) {
        if (Module.brevWakeLock) Module.brevWakeLock.release().catch(function() {});
        Module.brevWakeLock = null;
        Module.brevWantsWakeLock = false;
        return;
    }
    Module.brevWantsWakeLock = true;
    if (!navigator.wakeLock || Module.brevWakeLock) return;
    var request = function() {
        if (!Module.brevWantsWakeLock || document.visibilityState !== 'visible') return;
        navigator.wakeLock.request('screen').then(function(lock) {
            Module.brevWakeLock = lock;
            lock.addEventListener('release', function() { Module.brevWakeLock = null; });
        }).catch(function() {});
    };
    if (!Module.brevWakeLockListening) {
        Module.brevWakeLockListening = true;
        // A lock ends whenever the page is hidden; it is asked for again when the page returns.
        document.addEventListener('visibilitychange', request);
    }
    request();
});
// clang-format on

namespace Engine {

namespace {

int OnResize(int, const EmscriptenUiEvent*, void* self) {
    // The canvas is sized on the next poll: one resize per frame however many events came.
    *static_cast<bool*>(self) = true;
    return 0;
}

} // namespace

WebPlatform::WebPlatform(Options opts)
    : InteractivePlatform(opts.fixedDeltaTime, opts.aspectWidth, opts.aspectHeight), options(std::move(opts)) {
    if (options.aspectWidth <= 0 || options.aspectHeight <= 0)
        throw std::invalid_argument("The scene's aspect sizes must be positive");
    const char* canvas = options.canvas.c_str();
    // Mouse presses start on the canvas; moves and releases are followed over the whole window.
    emscripten_set_mousedown_callback(canvas, this, true, &WebPlatform::OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebPlatform::OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebPlatform::OnMouse);
    emscripten_set_touchstart_callback(canvas, this, true, &WebPlatform::OnTouch);
    emscripten_set_touchmove_callback(canvas, this, true, &WebPlatform::OnTouch);
    emscripten_set_touchend_callback(canvas, this, true, &WebPlatform::OnTouch);
    emscripten_set_touchcancel_callback(canvas, this, true, &WebPlatform::OnTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebPlatform::OnKey);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &resized, false, OnResize);
    emscripten_set_visibilitychange_callback(this, false, &WebPlatform::OnVisibility);
    brev_web_history_install();

    EmscriptenVisibilityChangeEvent visibility{};
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) hidden = visibility.hidden != 0;
    char locale[64] = {};
    brev_web_language(locale, sizeof locale);
    language = LanguageFromLocale(locale);
    RefreshCanvasSize();
    StartClock();
}

WebPlatform::~WebPlatform() {
    const char* canvas = options.canvas.c_str();
    emscripten_set_mousedown_callback(canvas, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_touchstart_callback(canvas, nullptr, true, nullptr);
    emscripten_set_touchmove_callback(canvas, nullptr, true, nullptr);
    emscripten_set_touchend_callback(canvas, nullptr, true, nullptr);
    emscripten_set_touchcancel_callback(canvas, nullptr, true, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, false, nullptr);
}

void WebPlatform::RefreshCanvasSize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(options.canvas.c_str(), &w, &h);
    cssWidth = std::max(1.0, w);
    cssHeight = std::max(1.0, h);
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    const int drawableWidth = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int drawableHeight = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    emscripten_set_canvas_element_size(options.canvas.c_str(), drawableWidth, drawableHeight);
    letterbox.Fit(drawableWidth, drawableHeight);
}

void WebPlatform::KeepScreenOn(bool on) { brev_web_wake_lock(on ? 1 : 0); }

double WebPlatform::RealSeconds() const { return emscripten_get_now() / 1000.0; }

bool WebPlatform::PointerToScreen(double cssX, double cssY, Vector2& screen) const {
    const double sx = letterbox.DrawableWidth() / cssWidth;
    const double sy = letterbox.DrawableHeight() / cssHeight;
    bool inside = false;
    screen = letterbox.ToScreen(static_cast<float>(cssX * sx), static_cast<float>(cssY * sy), inside);
    return inside;
}

int WebPlatform::OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto& self = *static_cast<WebPlatform*>(user);
    Vector2 at;
    // The window's events are placed against the canvas, which the page lays at its top left.
    const double x =
        type == EMSCRIPTEN_EVENT_MOUSEDOWN ? static_cast<double>(e->targetX) : static_cast<double>(e->clientX);
    const double y =
        type == EMSCRIPTEN_EVENT_MOUSEDOWN ? static_cast<double>(e->targetY) : static_cast<double>(e->clientY);
    const bool inside = self.PointerToScreen(x, y, at);
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e->button != 0) return 0;
        if (inside) self.touches.Down(TouchTracker::MouseKey, at);
        return 1;
    case EMSCRIPTEN_EVENT_MOUSEMOVE: self.touches.Move(TouchTracker::MouseKey, at); return 0;
    case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button != 0) return 0;
        self.touches.Up(TouchTracker::MouseKey, at);
        return 0;
    default: return 0;
    }
}

int WebPlatform::OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto& self = *static_cast<WebPlatform*>(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& point = e->touches[i];
        if (!point.isChanged) continue;
        Vector2 at;
        const bool inside =
            self.PointerToScreen(static_cast<double>(point.targetX), static_cast<double>(point.targetY), at);
        const TouchTracker::Key key{0, static_cast<std::int64_t>(point.identifier)};
        switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
            if (inside) self.touches.Down(key, at);
            break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE: self.touches.Move(key, at); break;
        default: self.touches.Up(key, at); break; // end and cancel: the finger is gone either way
        }
    }
    // Taken: the browser makes no mouse events, scrolling or zooming of its own from them.
    return 1;
}

int WebPlatform::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto& self = *static_cast<WebPlatform*>(user);
    const bool nowHidden = e->hidden != 0;
    if (nowHidden == self.hidden) return 0;
    self.hidden = nowHidden;
    if (nowHidden) self.touches.CancelAll();
    if (self.visibilityHandler) self.visibilityHandler(nowHidden);
    return 0;
}

int WebPlatform::OnKey(int, const EmscriptenKeyboardEvent* e, void* user) {
    auto& self = *static_cast<WebPlatform*>(user);
    if (std::strcmp(e->key, "Escape") != 0 && std::strcmp(e->key, "GoBack") != 0 &&
        std::strcmp(e->key, "BrowserBack") != 0)
        return 0;
    if (!e->repeat) self.backPressed = true;
    return 1;
}

void WebPlatform::GatherInput() {
    if (resized) {
        resized = false;
        RefreshCanvasSize();
    }
    if (brev_web_take_back_presses() > 0) backPressed = true;
}

} // namespace Engine
