/*
 * Creates an OpenGL ES context on the window the platform owns, and hands size queries and buffer
 * swaps on to that platform.
 */
#include "engine/backend/sdl/SdlGlSurface.h"

#include "engine/backend/sdl/SdlPlatform.h"
#include "engine/core/Log.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace Engine {

SdlGlSurface::SdlGlSurface(SdlPlatform& platformBackend, bool vsync) : platform(platformBackend) {
    context = SDL_GL_CreateContext(platform.Window());
    if (!context) throw std::runtime_error(std::string("Cannot create an OpenGL ES 3.0 context: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(platform.Window(), context) != 0) {
        // The reason is copied before the context is deleted, since a later SDL call may replace
        // it. A throwing constructor never reaches the destructor, so the context must go here.
        std::string reason = std::string("Cannot use the OpenGL ES 3.0 context: ") + SDL_GetError();
        SDL_GL_DeleteContext(context);
        throw std::runtime_error(reason);
    }
    if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 && !vsync)
        Log::Warning(std::string("Cannot switch vsync off: ") + SDL_GetError());
    // The drawable's size is known for sure only once a surface exists.
    platform.RefreshDrawableSize();
}

SdlGlSurface::~SdlGlSurface() { SDL_GL_DeleteContext(context); }

const ScreenView& SdlGlSurface::View() const { return platform.View(); }

void SdlGlSurface::Present() { SDL_GL_SwapWindow(platform.Window()); }

} // namespace Engine
