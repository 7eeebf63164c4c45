#pragma once

#include "engine/core/Math.h"

namespace Engine {

// A rectangle of drawable pixels; x and y from the bottom-left, as the GL viewport takes it.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The scene drawn over the whole drawable, whatever its aspect: the camera and the interface fit
// themselves to it (Camera::referenceAspect, Canvas), so no part of the screen is left as a bar.
class ScreenView {
public:
    // Recomputes the viewport for a drawable of this size (at least one pixel each way).
    void Fit(int drawableWidth, int drawableHeight);
    const PixelRect& Viewport() const { return viewport; }
    int DrawableWidth() const { return viewport.width; }
    int DrawableHeight() const { return viewport.height; }

    // A drawable point (origin top-left, as window events give it) in screen pixels (origin
    // bottom-left); `inside` tells whether it falls on the drawable.
    Vector2 ToScreen(float drawableX, float drawableY, bool& inside) const;

private:
    PixelRect viewport{0, 0, 1, 1};
};

} // namespace Engine
