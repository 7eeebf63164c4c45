/*
 * Creates a WebGL 2 context on the platform's canvas, makes it current and holds it until
 * destruction, while the view comes straight from the platform.
 */
#include "engine/backend/web/WebGlSurface.h"

#include "engine/backend/web/WebPlatform.h"

#include <emscripten/html5.h>

#include <stdexcept>
#include <string>

namespace Engine {

WebGlSurface::WebGlSurface(WebPlatform& platformBackend) : platform(platformBackend) {
    EmscriptenWebGLContextAttributes attributes;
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
    // Emscripten reports failure as a handle of zero or below.
    if (handle <= 0) throw std::runtime_error("This browser has no WebGL 2 for " + platform.Canvas());
    if (emscripten_webgl_make_context_current(handle) != EMSCRIPTEN_RESULT_SUCCESS) {
        // The destructor does not run for an object whose constructor throws, so the context is
        // released here.
        emscripten_webgl_destroy_context(handle);
        throw std::runtime_error("Cannot use the WebGL 2 context of " + platform.Canvas());
    }
    context = static_cast<int>(handle);
    // Gives the canvas its size in device pixels before the first frame is drawn.
    platform.RefreshCanvasSize();
}

WebGlSurface::~WebGlSurface() {
    emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context));
}

const Letterbox& WebGlSurface::View() const { return platform.View(); }

} // namespace Engine
