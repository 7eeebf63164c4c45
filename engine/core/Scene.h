#pragma once

#include "engine/core/GameObject.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Runtime;

// A set of root objects. The runtime keeps the active scene and a persistent one that survives loads.
class Scene {
public:
    Scene(Runtime& runtime, std::string name, int buildIndex);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& GetName() const { return name; }
    int BuildIndex() const { return buildIndex; }
    Runtime& GetRuntime() const { return *runtime; }
    // True while the scene's build function runs; OnCreate handlers wait until it returns.
    bool IsBuilding() const { return building; }

    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots; }
    // A new object, a root of this scene or the last child of `parent`.
    GameObject& CreateObject(std::string objectName, Transform* parent = nullptr);

    // Every component of type T: roots in order, each subtree depth-first, inactive objects included.
    template <class T>
    std::vector<T*> FindComponents() const {
        std::vector<T*> found;
        for (auto& root : roots) root->GetComponentsInChildren<T>(found, true);
        return found;
    }
    // The first object of this name, in the same order.
    GameObject* Find(std::string_view objectName) const;

private:
    friend class GameObject;
    friend class Runtime;
    friend class Transform;

    Runtime* runtime;
    std::string name;
    int buildIndex;
    bool building = false;
    std::vector<std::unique_ptr<GameObject>> roots;
};

} // namespace Engine
