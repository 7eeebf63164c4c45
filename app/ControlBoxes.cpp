#include "app/ControlBoxes.h"

#include "common/input/CustomButton.h"
#include "engine/core/Application.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/GameObject.h"
#include "engine/render/LiveScenes.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace App {

namespace {

using Assets::Common::Scripts::Components::CustomButton;

struct Walk {
    float screenHeight;
    float perPoint;
    std::vector<ControlBoxes::Box>& out;

    void Visit(Engine::GameObject& object) {
        if (!object.ActiveSelf() || object.IsPendingDestroy()) return;
        bool button = false;
        for (auto& component : object.Components()) {
            if (auto* group = Engine::ComponentCast<Engine::CanvasGroup>(component.get()); group && group->alpha <= 0)
                return; // faded out: nothing below takes a touch
            button = button || Engine::ComponentCast<CustomButton>(component.get()) != nullptr;
        }
        if (auto* rect = object.GetComponent<Engine::RectTransform>(); button && rect) {
            const auto corners = rect->WorldCorners();
            float left = corners[0].x, right = corners[0].x, bottom = corners[0].y, top = corners[0].y;
            for (const auto& c : corners) {
                left = std::min(left, c.x);
                right = std::max(right, c.x);
                bottom = std::min(bottom, c.y);
                top = std::max(top, c.y);
            }
            out.push_back({object.GetName(), left / perPoint, (screenHeight - top) / perPoint,
                           (right - left) / perPoint, (top - bottom) / perPoint});
        }
        for (auto& child : object.Children()) Visit(*child);
    }
};

} // namespace

std::vector<ControlBoxes::Box> ControlBoxes::Take(Engine::Runtime& runtime) {
    std::vector<Box> boxes;
    Walk walk{static_cast<float>(runtime.Platform().ScreenHeight()), Engine::Application::PixelsPerPoint(), boxes};
    Engine::ForEachLiveRoot(runtime, [&](Engine::GameObject& root) { walk.Visit(root); });
    return boxes;
}

nlohmann::json ControlBoxes::ToJson(const std::vector<Box>& boxes) {
    nlohmann::json list = nlohmann::json::array();
    for (const Box& b : boxes)
        list.push_back({{"name", b.name}, {"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}});
    return list;
}

} // namespace App
