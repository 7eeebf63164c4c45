#pragma once

#include "engine/core/ComponentCast.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"

#include <vector>

namespace Assets::Common::Scripts::Helpers {

// The interface hit test at the first touch's position, as the touch dispatcher sees it.
class UiHelper {
public:
    // Front-most first; objects inactive themselves or in the hierarchy are dropped. Empty without a touch.
    static std::vector<Engine::GameObject*> GetCurrentlyHoverdObjects();
    static void GetCurrentlyHoverdObjects(std::vector<Engine::GameObject*>& out);

    // For each hovered object, in order, its first component that is a TType; objects without one are skipped.
    template <class TType>
    static std::vector<TType*> GetCurrentlyHoverdObjects() {
        std::vector<TType*> out;
        GetCurrentlyHoverdObjects<TType>(out);
        return out;
    }
    template <class TType>
    static void GetCurrentlyHoverdObjects(std::vector<TType*>& out) {
        out.clear();
        std::vector<Engine::GameObject*>& objects = Scratch();
        GetCurrentlyHoverdObjects(objects);
        for (Engine::GameObject* object : objects)
            for (auto& component : object->Components())
                if (auto* t = Engine::ComponentCast<TType>(component.get())) {
                    out.push_back(t);
                    break;
                }
    }

    // Whether the interface takes a touch at this screen position: some active object of it is hit
    // (a window's shade included), so the scene behind must not react.
    static bool IsOverInterface(Engine::Vector2 screenPosition);

    // Whether `target` is hit at the first touch's position, active or not. False without a touch.
    static bool IsPointerOverUIObject(const Engine::GameObject* target);

private:
    static std::vector<Engine::GameObject*>& Scratch();
    static std::vector<Engine::UiRaycastResult>& Results();
};

} // namespace Assets::Common::Scripts::Helpers
