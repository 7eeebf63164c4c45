#pragma once

#include <type_traits>
#include <unordered_map>

namespace Engine {

class Component;
class GameObject;
class Transform;

// Original → copy, for the objects and components of one template copy.
class ObjectMap {
public:
    void Add(const GameObject* original, GameObject* copy) { objects[original] = copy; }
    void Add(const Component* original, Component* copy) { components[original] = copy; }

    GameObject* Find(const GameObject* original) const;
    Component* Find(const Component* original) const;

    // Points `ref` at the copy when it refers into the copied tree; leaves it otherwise.
    template <class T>
    void Remap(T*& ref) const {
        if (ref == nullptr) return;
        if constexpr (std::is_base_of_v<Component, T>) {
            if (Component* c = Find(static_cast<const Component*>(ref))) ref = static_cast<T*>(c);
        } else if constexpr (std::is_same_v<T, GameObject>) {
            if (GameObject* g = Find(ref)) ref = g;
        } else if constexpr (std::is_same_v<T, Transform>) {
            RemapTransform(ref);
        } else {
            static_assert(std::is_base_of_v<Component, T>, "only objects, transforms and components remap");
        }
    }

private:
    void RemapTransform(Transform*& ref) const;
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;
};

} // namespace Engine
