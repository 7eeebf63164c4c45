#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace Engine {

// The sky and the haze of the camera it sits beside: behind everything a sky from `horizonColor`
// at the horizon to `zenithColor` at the top of the view, and meshes fading into `horizonColor`
// with their depth in front of the camera, from none at `fogStart` to all of it at `fogEnd`, so a
// ground meets the sky without a seam. The horizon is taken as a level row across the view (the
// camera is not rolled). No fog when `fogEnd` is not past `fogStart`. Without one the sky is flat.
class Atmosphere : public Cloneable<Atmosphere> {
public:
    Color zenithColor{0.66f, 0.68f, 0.88f, 1};
    Color horizonColor{0.66f, 0.68f, 0.88f, 1};
    float fogStart = 0;
    float fogEnd = 0;

    bool HasFog() const { return fogEnd > fogStart; }
};

} // namespace Engine
