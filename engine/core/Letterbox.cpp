#include "engine/core/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Letterbox::Fit(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    drawableWidth = width;
    drawableHeight = height;
    // Integer cross-multiplication keeps an exact fit exact (540×960 in 540×960 has no bars).
    long long wide = static_cast<long long>(width) * aspectHeight;
    long long tall = static_cast<long long>(height) * aspectWidth;
    if (wide > tall) {
        int w = static_cast<int>(std::lround(static_cast<double>(height) * aspectWidth / aspectHeight));
        viewport = {(width - w) / 2, 0, std::max(w, 1), height};
    } else {
        int h = static_cast<int>(std::lround(static_cast<double>(width) * aspectHeight / aspectWidth));
        viewport = {0, (height - h) / 2, width, std::max(h, 1)};
    }
}

Vector2 Letterbox::ToScreen(float x, float y, bool& inside) const {
    float sx = x - static_cast<float>(viewport.x);
    // Window rows grow downwards; the viewport's bottom edge is drawableHeight - viewport.y.
    float sy = static_cast<float>(drawableHeight - viewport.y) - y;
    inside =
        sx >= 0 && sy >= 0 && sx <= static_cast<float>(viewport.width) && sy <= static_cast<float>(viewport.height);
    return {sx, sy};
}

} // namespace Engine
