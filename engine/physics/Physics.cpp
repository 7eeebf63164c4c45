/*
 * Casts rays against boxes by moving the ray into each box's own space and clipping it against
 * three pairs of parallel planes. Raycast gathers the colliders under the live roots, filters them
 * by flag and layer, and keeps the nearest hit that RaycastCollider reports.
 */
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/LiveScenes.h"

#include <cmath>
#include <vector>

namespace Engine {

bool Physics::RaycastCollider(const BoxCollider& collider, const Ray& ray, float maxDistance, RaycastHit& hit) {
    const Transform& t = collider.GetTransform();
    Vector3 scale = t.LossyScale();
    // A flattened box has no inverse to map the ray through.
    if (scale.x == 0 || scale.y == 0 || scale.z == 0) return false;
    Vector3 direction = ray.direction.Normalized();
    if (direction == Vector3{}) return false;
    // The map to box space is affine, so the ray parameter (world distance) carries over unchanged.
    Vector3 o = t.InverseTransformPoint(ray.origin) - collider.center;
    // Left unnormalized on purpose: for a unit box at the origin scaled by 2 and a ray from x = -5
    // along +x, the local origin is -2.5 and the step 0.5, so entry is at (-0.5 + 2.5) / 0.5 = 4
    // world units.
    Vector3 d = t.InverseTransformPoint(ray.origin + direction) - t.InverseTransformPoint(ray.origin);
    float half[3] = {std::abs(collider.size.x) * 0.5f, std::abs(collider.size.y) * 0.5f,
                     std::abs(collider.size.z) * 0.5f};
    float origin[3] = {o.x, o.y, o.z};
    float dir[3] = {d.x, d.y, d.z};
    float tNear = -Infinity, tFar = Infinity;
    int nearAxis = -1;
    float nearSign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to these planes is between them everywhere or nowhere, and dividing by
        // its step would blow up.
        if (std::abs(dir[axis]) < 1e-12f) {
            if (origin[axis] < -half[axis] || origin[axis] > half[axis]) return false;
            continue;
        }
        float t1 = (-half[axis] - origin[axis]) / dir[axis];
        float t2 = (half[axis] - origin[axis]) / dir[axis];
        // Moving towards +axis the ray enters by the negative face, so the normal is -1; a swap
        // means the opposite.
        float sign = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tNear) {
            tNear = t1;
            nearAxis = axis;
            nearSign = sign;
        }
        if (t2 < tFar) tFar = t2;
        if (tNear > tFar) return false;
    }
    // A negative tNear means the box lies behind the origin or contains it.
    if (nearAxis < 0 || tNear < 0 || tNear > maxDistance) return false;
    Vector3 localNormal{};
    (nearAxis == 0 ? localNormal.x : nearAxis == 1 ? localNormal.y : localNormal.z) = nearSign;
    hit.point = ray.origin + direction * tNear;
    hit.normal = (t.Rotation() * localNormal).Normalized();
    hit.distance = tNear;
    hit.collider = const_cast<BoxCollider*>(&collider);
    return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    Runtime* runtime = Runtime::TryCurrent();
    if (!runtime) return false;
    bool found = false;
    std::vector<BoxCollider*> colliders;
    ForEachLiveRoot(*runtime, [&](GameObject& root) { root.GetComponentsInChildren<BoxCollider>(colliders); });
    for (BoxCollider* c : colliders) {
        if (!c->enabled || c->layer < 0 || c->layer >= LayerMask::LayerCount) continue;
        if ((static_cast<unsigned>(layerMask) & (1u << static_cast<unsigned>(c->layer))) == 0) continue;
        RaycastHit candidate;
        // The limit is inclusive, so the strict comparison keeps the first collider found when two
        // are equally far.
        if (RaycastCollider(*c, ray, found ? hit.distance : maxDistance, candidate) &&
            (!found || candidate.distance < hit.distance)) {
            hit = candidate;
            found = true;
        }
    }
    return found;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    RaycastHit ignored;
    return Raycast(ray, ignored, maxDistance, layerMask);
}

} // namespace Engine
