#pragma once

#include "engine/backend/gles/GlSurface.h"

namespace Engine {

class WebPlatform;

// The WebGL 2 context on the platform's canvas, where the renderer draws. It must outlive the
// renderer and be outlived by the platform. The browser shows what was drawn once the frame's
// callback returns, so Present has nothing to do. A context the browser takes away (GPU reset,
// memory pressure, a tab in the background) is asked back: the renderer sees ContextLost meanwhile.
class WebGlSurface : public IGlSurface {
public:
    // Creates the context and makes it current; throws std::runtime_error when the browser has
    // no WebGL 2.
    explicit WebGlSurface(WebPlatform& platform);
    WebGlSurface(const WebGlSurface&) = delete;
    WebGlSurface& operator=(const WebGlSurface&) = delete;
    ~WebGlSurface() override;

    const ScreenView& View() const override;
    void Present() override {}
    bool ContextLost() const override;

private:
    WebPlatform& platform;
    int context = 0;
};

} // namespace Engine
