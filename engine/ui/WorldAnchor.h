#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

// Keeps an interface element over a point of the 3D scene: after every frame's updates the
// element's pivot moves to where the main camera shows the point, so a label stays on what it
// labels at any shape of the screen. Its parent is a rectangle under a root canvas; without a
// main camera, or with the point behind it, the element stays where it is.
class WorldAnchor : public Cloneable<WorldAnchor> {
public:
    Vector3 worldPoint{};

    // Moves the element now.
    void Follow();

protected:
    void OnLateUpdate() override { Follow(); }
};

} // namespace Engine
