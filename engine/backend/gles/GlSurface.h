#pragma once

#include "engine/core/ScreenView.h"

namespace Engine {

// What the renderer needs of the platform that owns the window or canvas: a current OpenGL ES 3.0
// (WebGL 2) context for as long as the renderer lives, where the scene goes in the drawable, and
// the present of a finished frame.
class IGlSurface {
public:
    virtual ~IGlSurface() = default;
    // Refreshed by the platform on every resize.
    virtual const ScreenView& View() const = 0;
    // Shows the frame drawn since the last present.
    virtual void Present() = 0;
    // True while the context is lost (a browser may take a page's WebGL context and give it back):
    // the GPU objects made on it are gone. A desktop context is never lost.
    virtual bool ContextLost() const { return false; }
};

} // namespace Engine
