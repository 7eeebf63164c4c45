/*
 * Looks copies up by their original's pointer; a missing key gives null, which leaves a reference
 * unchanged.
 */
#include "engine/core/ObjectMap.h"

#include "engine/core/GameObject.h"

namespace Engine {

GameObject* ObjectMap::Find(const GameObject* original) const {
    auto it = objects.find(original);
    return it == objects.end() ? nullptr : it->second;
}

Component* ObjectMap::Find(const Component* original) const {
    auto it = components.find(original);
    return it == components.end() ? nullptr : it->second;
}

void ObjectMap::RemapTransform(Transform*& ref) const {
    // Transforms have no map of their own, so the owning object leads to the copy.
    if (GameObject* copy = Find(&ref->GetGameObject())) ref = &copy->GetTransform();
}

} // namespace Engine
