/*
 * Creates and finds objects in a scene, which owns its roots; with a parent given, the parent
 * creates the object instead.
 */
#include "engine/core/Scene.h"

namespace Engine {

Scene::Scene(Runtime& owner, std::string sceneName, int index)
    : runtime(&owner), name(std::move(sceneName)), buildIndex(index) {}

Scene::~Scene() = default;

GameObject& Scene::CreateObject(std::string objectName, Transform* parent) {
    if (parent) return parent->GetGameObject().CreateChild(std::move(objectName));
    auto object = std::make_unique<GameObject>(std::move(objectName));
    object->scene = this;
    // Taken before the move empties `object`; the reference stays good when `roots` reallocates,
    // since only pointers move.
    GameObject& ref = *object;
    roots.push_back(std::move(object));
    GameObject::StructureChanged();
    return ref;
}

GameObject* Scene::Find(std::string_view objectName) const {
    for (auto& root : roots)
        if (GameObject* found = root->FindInChildren(objectName)) return found;
    return nullptr;
}

} // namespace Engine
