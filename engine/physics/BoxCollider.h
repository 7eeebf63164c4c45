#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

// An oriented box in its object's space (rotated and scaled with the transform), on one layer.
class BoxCollider : public Cloneable<BoxCollider> {
public:
    Vector3 center{};
    Vector3 size{1, 1, 1};
    int layer = 0; // 0..31, see LayerMask
    bool enabled = true;
};

} // namespace Engine
