#include "engine/core/ScreenView.h"

#include <algorithm>

namespace Engine {

void ScreenView::Fit(int width, int height) { viewport = {0, 0, std::max(width, 1), std::max(height, 1)}; }

Vector2 ScreenView::ToScreen(float x, float y, bool& inside) const {
    // Window rows grow downwards; screen rows upwards from the bottom edge.
    const float sy = static_cast<float>(viewport.height) - y;
    inside = x >= 0 && sy >= 0 && x <= static_cast<float>(viewport.width) && sy <= static_cast<float>(viewport.height);
    return {x, sy};
}

} // namespace Engine
