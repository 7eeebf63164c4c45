#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

#include <vector>

namespace Assets::Common::Scripts::Helpers {

class ObjectsHelper {
public:
    ObjectsHelper() = delete;

    // Components of type T in the active scene, inactive objects included: for each root in order,
    // the root's own component, then every one on the root and below it depth-first, so a
    // component on a root is listed twice. Objects kept across scene loads are not searched.
    template <class T>
    static std::vector<T*> FindObjectsOfTypeAll() {
        std::vector<T*> found;
        for (const auto& root : Engine::Runtime::Current().ActiveScene().Roots()) {
            if (T* own = root->template GetComponent<T>()) found.push_back(own);
            root->template GetComponentsInChildren<T>(found, true);
        }
        return found;
    }
};

} // namespace Assets::Common::Scripts::Helpers
