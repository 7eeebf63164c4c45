#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

class Scene;

// A scene object: a name, an active flag, a transform, components and owned children.
// Created by Scene::CreateObject, Runtime::Instantiate, CreateChild, or as a template
// (CreateTemplate: a detached tree that gets no handlers and is only copied).
class GameObject {
public:
    explicit GameObject(std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    static std::unique_ptr<GameObject> CreateTemplate(std::string name);

    const std::string& GetName() const { return name; }
    void SetName(std::string value) { name = std::move(value); }

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value) {
        if (activeSelf == value) return;
        activeSelf = value;
        StructureChanged();
    }

    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }
    GameObject* Parent() const { return parent; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children; }

    // The scene it lives in; null for a template.
    Scene* GetScene() const { return scene; }
    bool IsTemplate() const { return scene == nullptr; }
    bool IsPendingDestroy() const;

    GameObject& CreateChild(std::string childName);

    // Constructs and attaches a component. On a live object outside a scene build, its OnCreate
    // runs before this returns.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }
    // Depth-first from this object, this object first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& child : children) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    // The first object of this name in the subtree, depth-first, inactive ones included.
    GameObject* FindInChildren(std::string_view childName);

    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Counts changes to what a frame walks (of this thread's scenes): objects made, moved,
    // reordered, switched on or off or marked for destruction, components added or created. The
    // runtime keeps its list of the frame's components while the count stands.
    static std::uint64_t StructureChangeCount() { return structureChanges; }

private:
    friend class Transform;
    friend class Scene;
    friend class Runtime;

    static void StructureChanged() { ++structureChanges; }
    void Attach(std::unique_ptr<Component> component);
    void SetSceneRecursive(Scene* value);
    // Detaches this object from its parent or scene roots and returns ownership.
    std::unique_ptr<GameObject> Detach();

    std::string name;
    bool activeSelf = true;
    bool pendingDestroy = false;
    Transform transform;
    Scene* scene = nullptr;
    GameObject* parent = nullptr;
    std::vector<std::unique_ptr<Component>> components;
    std::vector<std::unique_ptr<GameObject>> children;
    static inline thread_local std::uint64_t structureChanges = 0;
};

} // namespace Engine
