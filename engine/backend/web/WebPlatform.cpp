#include "engine/backend/web/WebPlatform.h"

#include "engine/core/Locale.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

// The browser's back has no event of its own. While the back key is wanted, a history entry of
// ours sits on top, and leaving it (popstate) is one back press; the entry is pushed again only if
// the key is still wanted after that. While it is not, the entry is taken away (our own back,
// whose popstate is not a press), so the browser's back leaves the page and history never grows.
// clang-format off
EM_JS(void, brev_web_history_install, (), {
    Module.brevBackPresses = 0;
    // A reload keeps the entry it was on: ours, if the key was wanted then.
    var back = Module.brevBack = {ours: !!(history.state && history.state.engineBack), dropping: false};
    window.addEventListener('popstate', function() {
        if (back.dropping) {
            back.dropping = false;
            return;
        }
        if (!back.ours) return;
        back.ours = false;
        Module.brevBackPresses++;
    });
});

EM_JS(void, brev_web_history_want, (int wanted), {
    var back = Module.brevBack;
    if (!back || back.dropping || !!wanted === back.ours) return;
    if (wanted) {
        history.pushState({engineBack: true}, "");
        back.ours = true;
    } else {
        back.ours = false;
        back.dropping = true;
        history.back();
    }
});

// Reading also resets the count, so a press is reported once; the bitwise or turns an undefined
// counter into 0.
EM_JS(int, brev_web_take_back_presses, (), {
    var n = Module.brevBackPresses | 0;
    Module.brevBackPresses = 0;
    return n;
});

// The page's safe-area insets in CSS pixels (left, top, right, bottom), as the browser gives them to
// CSS: a hidden element of ours padded by them (a page with viewport-fit=cover has them set).
EM_JS(void, brev_web_safe_area, (double* out), {
    var probe = Module.brevSafeArea;
    if (!probe) {
        probe = Module.brevSafeArea = document.createElement('div');
        var style = probe.style;
        style.position = 'fixed';
        style.left = style.top = '0';
        style.width = style.height = '0';
        style.visibility = 'hidden';
        style.pointerEvents = 'none';
        style.paddingLeft = 'env(safe-area-inset-left, 0px)';
        style.paddingTop = 'env(safe-area-inset-top, 0px)';
        style.paddingRight = 'env(safe-area-inset-right, 0px)';
        style.paddingBottom = 'env(safe-area-inset-bottom, 0px)';
        document.body.appendChild(probe);
    }
    var computed = getComputedStyle(probe);
    var sides = ['paddingLeft', 'paddingTop', 'paddingRight', 'paddingBottom'];
    for (var i = 0; i < 4; i++) HEAPF64[(out >> 3) + i] = parseFloat(computed[sides[i]]) || 0;
});

EM_JS(void, brev_web_language, (char* out, int size), {
    stringToUTF8(String(navigator.language || ""), out, size);
});

// The screen stays on while the game asks for it, where the browser offers a wake lock.
EM_JS(void, brev_web_wake_lock, (int keepOn), {
    if (!keepOn) {
        if (Module.brevWakeLock) Module.brevWakeLock.release().catch(function() {});
        Module.brevWakeLock = null;
        // The visibility listener stays installed, so this flag is what stops it from asking for a
        // lock again.
        Module.brevWantsWakeLock = false;
        return;
    }
    Module.brevWantsWakeLock = true;
    if (!navigator.wakeLock || Module.brevWakeLock) return;
    var request = function() {
        if (!Module.brevWantsWakeLock || document.visibilityState !== 'visible') return;
        navigator.wakeLock.request('screen').then(function(lock) {
            Module.brevWakeLock = lock;
            // The browser can end the lock by itself; clearing the reference lets a later request
            // ask anew.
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

// Here self is the address of the resized flag, not of the platform.
int OnResize(int, const EmscriptenUiEvent*, void* self) {
    // The canvas is sized on the next poll: one resize per frame however many events came.
    *static_cast<bool*>(self) = true;
    return 0;
}

} // namespace

WebPlatform::WebPlatform(Options opts) : InteractivePlatform(opts.fixedDeltaTime), options(std::move(opts)) {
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
    // A null callback unregisters the handler; the targets have to match those used in the
    // constructor.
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
    view.Fit(drawableWidth, drawableHeight);
    // The canvas covers the page from its top left, so the page's insets are the canvas's.
    double css[4] = {};
    brev_web_safe_area(css);
    const auto px = [&](double side, double extent) {
        return static_cast<float>(std::clamp(side, 0.0, extent) * drawableWidth / cssWidth);
    };
    insets = {px(css[0], cssWidth), px(css[1], cssHeight), px(css[2], cssWidth), px(css[3], cssHeight)};
    pixelsPerPoint = static_cast<float>(drawableWidth / cssWidth);
}

void WebPlatform::KeepScreenOn(bool on) { brev_web_wake_lock(on ? 1 : 0); }

double WebPlatform::RealSeconds() const { return emscripten_get_now() / 1000.0; }

bool WebPlatform::PointerToScreen(double cssX, double cssY, Vector2& screen) const {
    const double sx = view.DrawableWidth() / cssWidth;
    const double sy = view.DrawableHeight() / cssHeight;
    bool inside = false;
    screen = view.ToScreen(static_cast<float>(cssX * sx), static_cast<float>(cssY * sy), inside);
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
    // Only real changes pass, so the handler is not told the same state twice.
    if (nowHidden == self.hidden) return 0;
    self.hidden = nowHidden;
    // Fingers lifted while the page is away may send no event here, so open touches are cancelled
    // before the handler runs. The hidden flag is already updated, so Hidden() agrees with the
    // handler's argument.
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
    // Several browser backs between two frames, say 3, become a single back press.
    if (brev_web_take_back_presses() > 0) backPressed = true;
}

void WebPlatform::WantBackKey(bool wanted) { brev_web_history_want(wanted ? 1 : 0); }

} // namespace Engine
