#pragma once

#include "common/ui/TransformerHelper.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace Assets::Common::Scripts::Helpers {

// Children, size, corners and visibility of interface rectangles, from their world corners
// (bottom-left, top-left, top-right, bottom-right).
class RectTransformerHelper {
public:
    RectTransformerHelper() = delete;

    // The component of type T of each direct child in sibling order, inactive children included;
    // a child without one adds a null entry only when includeInactive.
    template <class T>
    static std::vector<T*> GetChilds(const Engine::RectTransform& rect, bool includeInactive) {
        std::vector<T*> childs = TransformerHelper::GetChilds<T>(rect.GetTransform());
        if (!includeInactive) std::erase(childs, nullptr);
        return childs;
    }

    static void DestroyAllChilds(const Engine::RectTransform& rect);

    static float GetWidth(const Engine::RectTransform& rect);
    static float GetHeight(const Engine::RectTransform& rect);
    static Engine::Vector3 GetLeftTopCornerPosition(const Engine::RectTransform& rect);
    static Engine::Vector3 GetRightTopCornerPosition(const Engine::RectTransform& rect);

    // All four corners on screen.
    static bool IsFullyVisibleFrom(const Engine::RectTransform& rect, const Engine::Camera& camera);
    // At least one corner on screen.
    static bool IsVisibleFrom(const Engine::RectTransform& rect, const Engine::Camera& camera);
    // At least one corner inside the border (bounds inclusive); false without a border.
    static bool IsVisibleFrom(const Engine::RectTransform& rect, const Engine::RectTransform* border);
};

} // namespace Assets::Common::Scripts::Helpers
