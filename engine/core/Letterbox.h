#pragma once

#include "engine/core/Math.h"

namespace Engine {

// A rectangle of drawable pixels; x and y from the bottom-left, as the GL viewport takes it.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Fits the scene's aspect into a drawable of any size, centred, bars on the long side.
class Letterbox {
public:
    Letterbox(int aspectWidth, int aspectHeight) : aspectWidth(aspectWidth), aspectHeight(aspectHeight) {}

    // Recomputes the viewport for a drawable of this size.
    void Fit(int drawableWidth, int drawableHeight);
    const PixelRect& Viewport() const { return viewport; }
    int DrawableWidth() const { return drawableWidth; }
    int DrawableHeight() const { return drawableHeight; }

    // A drawable point (origin top-left, as window events give it) in screen pixels of the
    // viewport (origin bottom-left); `inside` tells whether it falls within the viewport.
    Vector2 ToScreen(float drawableX, float drawableY, bool& inside) const;

private:
    int aspectWidth;
    int aspectHeight;
    int drawableWidth = 0;
    int drawableHeight = 0;
    PixelRect viewport;
};

} // namespace Engine
