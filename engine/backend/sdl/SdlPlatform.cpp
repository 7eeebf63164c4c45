#include "engine/backend/sdl/SdlPlatform.h"

#include "engine/core/Locale.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

#include <cstdint>
#include <stdexcept>

namespace Engine {

namespace {
[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + SDL_GetError()); }

// The window's size as the X server has it. SDL counts a full-screen request as carried out at once
// and reports the screen's size from then on (leaving full screen too); without a window manager
// nothing carries it out and the window keeps its size. False where the window is not an X11 one.
bool X11WindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL has the X library loaded already; it is not linked in, so it is looked up there.
    using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
    static const GetAttributes getAttributes = []() -> GetAttributes {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<GetAttributes>(dlsym(library, "XGetWindowAttributes")) : nullptr;
    }();
    XWindowAttributes attributes{};
    if (!getAttributes || !getAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return width > 0 && height > 0;
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}
} // namespace

SdlPlatform::SdlPlatform(Options opts) : InteractivePlatform(opts.fixedDeltaTime), options(std::move(opts)) {
    if (options.width <= 0 || options.height <= 0) throw std::invalid_argument("Window sizes must be positive");
    // Touches are ours to read; neither kind of pointer should impersonate the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // The game decides about screen sleep, not SDL's default.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) Fail("Cannot start the video system");

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                              options.height, flags);
    if (!window) {
        std::string reason = std::string("Cannot open the window: ") + SDL_GetError();
        SDL_Quit();
        throw std::runtime_error(reason);
    }
    RefreshDrawableSize();

    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) language = LanguageFromLocale(locales[0].language);
        SDL_free(locales);
    }
    StartClock();
}

SdlPlatform::~SdlPlatform() {
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}

void SdlPlatform::RefreshDrawableSize() {
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    SDL_GetWindowSize(window, &ww, &wh);
    if (w <= 0 || h <= 0) {
        w = ww;
        h = wh;
    }
    pixelsPerPoint = ww > 0 && w > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f;
    // X11 has no high-density scaling of its own: its window size is the drawable's. While it
    // differs from SDL's figure a change may still be under way (a window manager carrying out a
    // full-screen request sends no event when the size it reaches is the one SDL already reported),
    // so it is read again every frame until the two agree.
    sizeInDoubt = false;
    if (int xw = 0, xh = 0; X11WindowSize(window, xw, xh)) {
        sizeInDoubt = xw != w || xh != h;
        w = xw;
        h = xh;
    }
    view.Fit(w, h);
}

void SdlPlatform::ToggleFullscreen() {
    bool isFull = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // The layout follows at the window's size event, once the change has come about.
    SDL_SetWindowFullscreen(window, isFull ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlPlatform::KeepScreenOn(bool on) {
    if (on) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

// The counter starts at an arbitrary point, so only the difference between two readings has a
// meaning.
double SdlPlatform::RealSeconds() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool SdlPlatform::PointerToScreen(float windowX, float windowY, Vector2& screen) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    float sx = ww > 0 && dw > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    float sy = wh > 0 && dh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    bool inside = false;
    screen = view.ToScreen(windowX * sx, windowY * sy, inside);
    return inside;
}

void SdlPlatform::Handle(const SDL_Event& e) {
    Vector2 at;
    switch (e.type) {
    case SDL_QUIT: quit = true; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
            RefreshDrawableSize();
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) touches.CancelAll();
        else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
            windowAway = true;
        else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
            windowAway = false;
        break;
    // Kept apart from windowAway so that leaving one of the two states does not end a pause the
    // other still calls for.
    case SDL_APP_WILLENTERBACKGROUND: inBackground = true; break;
    case SDL_APP_DIDENTERFOREGROUND: inBackground = false; break;
    case SDL_KEYDOWN:
        // A held key sends repeats; without this check, holding F11 would flip the window back and
        // forth and holding Esc would press back again and again.
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) backPressed = true;
        else if (e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Events SDL makes up from touches are dropped, because the finger cases below already
        // report those touches and would count them twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        if (PointerToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), at))
            touches.Down(TouchTracker::MouseKey, at);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // Whether the point is inside is ignored for moves and releases: a drag that began inside
        // can leave the viewport and must still be followed and ended. Only a press has to start
        // inside.
        PointerToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), at);
        touches.Move(TouchTracker::MouseKey, at);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        PointerToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), at);
        touches.Up(TouchTracker::MouseKey, at);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        bool inside = PointerToScreen(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh), at);
        // The device id is part of the key, so equal finger ids on two touch devices stay separate
        // touches.
        TouchTracker::Key key{static_cast<std::int64_t>(e.tfinger.touchId),
                              static_cast<std::int64_t>(e.tfinger.fingerId)};
        if (e.type == SDL_FINGERDOWN) {
            if (inside) touches.Down(key, at);
        } else if (e.type == SDL_FINGERMOTION) {
            touches.Move(key, at);
        } else {
            touches.Up(key, at);
        }
        break;
    }
    default: break;
    }
}

void SdlPlatform::GatherInput() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    if (sizeInDoubt) RefreshDrawableSize();
}

} // namespace Engine
