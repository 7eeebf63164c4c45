/*
 * Creates a WebGL 2 context on the platform's canvas and makes it current, or throws and leaves no
 * context behind. The loss and restore callbacks only write to the log and keep no state. Whether
 * the context is lost is asked of the browser at each call, and the view is read through the
 * platform, so this class holds nothing but the handle and the platform reference.
 */
#include "engine/backend/web/WebGlSurface.h"

#include "engine/backend/web/WebPlatform.h"
#include "engine/core/Log.h"

#include <emscripten/html5.h>

#include <stdexcept>
#include <string>

namespace Engine {

namespace {

// Without the default prevented the browser never restores the context.
EM_BOOL OnContextLost(int, const void*, void*) {
    Log::Info("The WebGL context was lost; the game goes on and is drawn again once it is back");
    return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void*) {
    Log::Info("The WebGL context is back");
    return EM_FALSE;
}

} // namespace

WebGlSurface::WebGlSurface(WebPlatform& platformBackend) : platform(platformBackend) {
    EmscriptenWebGLContextAttributes attributes;
    // Fills every field with emscripten's defaults first, so those not set below are not left
    // indeterminate.
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false; // the page behind never shows through the scene
    attributes.depth = true;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle =
        emscripten_webgl_create_context(platform.Canvas().c_str(), &attributes);
    if (handle <= 0) throw std::runtime_error("This browser has no WebGL 2 for " + platform.Canvas());
    if (emscripten_webgl_make_context_current(handle) != EMSCRIPTEN_RESULT_SUCCESS) {
        // The destructor does not run when a constructor throws, so the context is released here
        // by hand.
        emscripten_webgl_destroy_context(handle);
        throw std::runtime_error("Cannot use the WebGL 2 context of " + platform.Canvas());
    }
    // Held as a plain int, so the header needs no emscripten include; later calls cast it back.
    context = static_cast<int>(handle);
    emscripten_set_webglcontextlost_callback(platform.Canvas().c_str(), nullptr, false, OnContextLost);
    emscripten_set_webglcontextrestored_callback(platform.Canvas().c_str(), nullptr, false, OnContextRestored);
    platform.RefreshCanvasSize();
}

WebGlSurface::~WebGlSurface() {
    // A null callback removes the listener; the selector still comes from the platform here.
    emscripten_set_webglcontextlost_callback(platform.Canvas().c_str(), nullptr, false, nullptr);
    emscripten_set_webglcontextrestored_callback(platform.Canvas().c_str(), nullptr, false, nullptr);
    emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context));
}

bool WebGlSurface::ContextLost() const {
    return emscripten_is_webgl_context_lost(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context)) != 0;
}

const ScreenView& WebGlSurface::View() const { return platform.View(); }

} // namespace Engine
