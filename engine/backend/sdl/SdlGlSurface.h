#pragma once

#include "engine/backend/gles/GlSurface.h"

typedef void* SDL_GLContext;

namespace Engine {

class SdlPlatform;

// The OpenGL ES 3.0 context on the platform's window, where the renderer draws. It must outlive the
// renderer and be outlived by the platform.
class SdlGlSurface : public IGlSurface {
public:
    // Creates the context and makes it current; throws std::runtime_error with SDL's reason.
    // `vsync` off is asked for and warned about when the driver refuses it.
    SdlGlSurface(SdlPlatform& platform, bool vsync);
    SdlGlSurface(const SdlGlSurface&) = delete;
    SdlGlSurface& operator=(const SdlGlSurface&) = delete;
    ~SdlGlSurface() override;

    const ScreenView& View() const override;
    void Present() override;

private:
    SdlPlatform& platform;
    SDL_GLContext context = nullptr;
};

} // namespace Engine
