#pragma once

#include "engine/physics/LayerMask.h"
#include "engine/physics/Ray.h"

#include <limits>

namespace Engine {

class BoxCollider;

struct RaycastHit {
    Vector3 point;
    Vector3 normal; // world-space face normal at the hit
    float distance = 0;
    BoxCollider* collider = nullptr;
};

// Ray queries against the box colliders of the live scenes.
class Physics {
public:
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // The nearest hit within maxDistance on a layer of layerMask, among enabled colliders whose
    // objects are active. A ray that starts inside a box does not hit that box.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = LayerMask::AllLayers);
    static bool Raycast(const Ray& ray, float maxDistance = Infinity, int layerMask = LayerMask::AllLayers);

    // One collider alone, ignoring its layer, activity and enabled flag.
    static bool RaycastCollider(const BoxCollider& collider, const Ray& ray, float maxDistance, RaycastHit& hit);
};

} // namespace Engine
