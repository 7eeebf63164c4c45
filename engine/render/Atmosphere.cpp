/*
 * Turns a depth into a fog share, linear between two distances.
 */
#include "engine/render/Atmosphere.h"

#include <algorithm>

namespace Engine {

float Atmosphere::FogAt(float depth) const {
    if (!HasFog()) return 0;
    return std::clamp((depth - fogStart) / (fogEnd - fogStart), 0.0f, 1.0f);
}

} // namespace Engine
