#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <optional>
#include <vector>

namespace Assets::Common::Scripts::Helpers {

// Child lists and single-component changes of transforms; an absent component keeps its value.
class TransformerHelper {
public:
    TransformerHelper() = delete;

    // The component of type T of each direct child in sibling order, null for a child without one.
    template <class T>
    static std::vector<T*> GetChilds(const Engine::Transform& transform) {
        std::vector<T*> childs;
        childs.reserve(transform.ChildCount());
        for (std::size_t i = 0; i < transform.ChildCount(); ++i)
            childs.push_back(transform.GetChild(i).GetGameObject().template GetComponent<T>());
        return childs;
    }

    // Requests destruction of every direct child; it takes effect at the end of the frame.
    static void DestroyAllChilds(const Engine::Transform& transform);

    static void ChangeScale(Engine::Transform& transform, std::optional<float> x = {}, std::optional<float> y = {},
                            std::optional<float> z = {});
    // World position.
    static void ChangePosition(Engine::Transform& transform, std::optional<float> x = {}, std::optional<float> y = {},
                               std::optional<float> z = {});
    static void ChangeLocalPosition(Engine::Transform& transform, std::optional<float> x = {},
                                    std::optional<float> y = {}, std::optional<float> z = {});
};

} // namespace Assets::Common::Scripts::Helpers
