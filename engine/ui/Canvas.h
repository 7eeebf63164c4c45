#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/SpriteLook.h"

#include <memory>

namespace Engine {

// The root of an interface drawn over the screen. A root canvas (no canvas above it, on a root
// object or under plain, unscaled ones) covers the screen: its object sits at the screen's centre
// scaled by scaleFactor, so world units under it are screen pixels and its rectangle (when it has
// one) is the screen in canvas units. Canvases draw in ascending sortingOrder, equal orders in
// scene order; a nested canvas draws with its parent's.
class Canvas : public Cloneable<Canvas> {
public:
    int sortingOrder = 0;
    float scaleFactor = 1;
    // How the sprites under this canvas are drawn; none: every sprite has the default look.
    std::shared_ptr<const SpriteLookTable> spriteLooks;

    // Places a root canvas over a screen of this size; the hit test and the renderer call it.
    void FitToScreen(int screenWidth, int screenHeight);
    bool IsRootCanvas() const;

    Vector2 WorldToScreenPoint(Vector3 world) const { return {world.x, world.y}; }
    Vector3 ScreenToWorldPoint(Vector2 screen) const { return {screen.x, screen.y, 0}; }

protected:
    void OnCreate() override;
};

} // namespace Engine
