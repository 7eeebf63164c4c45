/*
 * Keeps the tree of scene objects: a parent's child list, or the scene's roots, owns each object,
 * while parent and scene only point back. Active and pending-destroy states are found by walking
 * up the parents, so one flag covers a whole subtree. Changes to the tree raise the structure
 * count that the runtime's cached walk depends on.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace Engine {

GameObject::GameObject(std::string objectName) : name(std::move(objectName)), transform(*this) {}

GameObject::~GameObject() = default;

std::unique_ptr<GameObject> GameObject::CreateTemplate(std::string name) {
    return std::make_unique<GameObject>(std::move(name));
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent)
        if (!o->activeSelf) return false;
    return true;
}

bool GameObject::IsPendingDestroy() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent)
        if (o->pendingDestroy) return true;
    return false;
}

GameObject& GameObject::CreateChild(std::string childName) {
    auto child = std::make_unique<GameObject>(std::move(childName));
    child->parent = this;
    child->scene = scene;
    GameObject& ref = *child;
    children.push_back(std::move(child));
    StructureChanged();
    return ref;
}

GameObject* GameObject::FindInChildren(std::string_view childName) {
    if (name == childName) return this;
    for (auto& child : children)
        if (GameObject* found = child->FindInChildren(childName)) return found;
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->owner = this;
    Component& ref = *component;
    components.push_back(std::move(component));
    StructureChanged();
    // The created flag is set before the call, so IsCreated is already true inside OnCreate;
    // during a scene build both are left for later.
    if (scene && !scene->IsBuilding()) {
        ref.created = true;
        StructureChanged();
        scene->GetRuntime().Call(ref, &Component::OnCreate);
    }
}

void GameObject::SetSceneRecursive(Scene* value) {
    StructureChanged();
    scene = value;
    for (auto& child : children) child->SetSceneRecursive(value);
}

std::unique_ptr<GameObject> GameObject::Detach() {
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (parent) list = &parent->children;
    else if (scene) list = &scene->roots;
    if (!list) return nullptr;
    auto it = std::find_if(list->begin(), list->end(), [this](auto& p) { return p.get() == this; });
    // Ownership moves out first, since erasing an element that still held the pointer would
    // destroy this object.
    std::unique_ptr<GameObject> self = std::move(*it);
    list->erase(it);
    // The scene pointer keeps its old value throughout the subtree until SetSceneRecursive changes
    // it.
    parent = nullptr;
    StructureChanged();
    return self;
}

} // namespace Engine
