#pragma once

#include "engine/core/Math.h"

namespace Engine {

struct Ray {
    Vector3 origin;
    Vector3 direction; // unit length when made by the engine

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace Engine
