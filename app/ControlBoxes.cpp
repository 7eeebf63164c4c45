/*
 * Walks the live object trees from their roots and collects boxes for the tappable controls. Take
 * gives a Walk the screen height, the scale and the main camera; Visit goes depth first, skips
 * hidden subtrees and measures buttons and colliders in pixels from the bottom left. Both end in
 * Add, which converts to points from the top left and appends to Take's list.
 */
#include "app/ControlBoxes.h"

#include "common/input/CustomButton.h"
#include "engine/core/Application.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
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
    const Engine::Camera* camera;
    std::vector<ControlBoxes::Box>& out;

    void Add(const std::string& name, float left, float bottom, float right, float top) {
        // The vertical axis flips here: at height 800 and 2 pixels per point, a top edge at 780
        // gives y = (800 - 780) / 2 = 10.
        out.push_back({name, left / perPoint, (screenHeight - top) / perPoint, (right - left) / perPoint,
                       (top - bottom) / perPoint});
    }

    // A button in the world (the watch button): its collider's box as the main camera shows it.
    void AddCollider(Engine::GameObject& object, const Engine::BoxCollider& collider) {
        const Engine::Transform& t = object.GetTransform();
        const Engine::Vector3 scale = t.LossyScale();
        if (!camera || !collider.enabled || scale.x == 0 || scale.y == 0 || scale.z == 0) return;
        // Inverted limits let the first corner set all four edges.
        float left = 1e30f, right = -1e30f, bottom = 1e30f, top = -1e30f;
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner choose the sides: 5 is binary 101, so +x, -y, +z. All eight
            // are projected because rotation or perspective can make any of them the outermost.
            const Engine::Vector3 local{collider.center.x + collider.size.x * ((corner & 1) ? 0.5f : -0.5f),
                                        collider.center.y + collider.size.y * ((corner & 2) ? 0.5f : -0.5f),
                                        collider.center.z + collider.size.z * ((corner & 4) ? 0.5f : -0.5f)};
            const Engine::Vector3 screen = camera->WorldToScreenPoint(t.TransformPoint(local));
            // One corner here drops the whole box, as its projection would not bound what is seen.
            if (screen.z <= 0) return; // behind the camera
            left = std::min(left, screen.x);
            right = std::max(right, screen.x);
            bottom = std::min(bottom, screen.y);
            top = std::max(top, screen.y);
        }
        Add(object.GetName(), left, bottom, right, top);
    }

    void Visit(Engine::GameObject& object) {
        if (!object.ActiveSelf() || object.IsPendingDestroy()) return;
        bool button = false;
        // The box waits until the whole list is read, since a faded group may come after the
        // button in it.
        for (auto& component : object.Components()) {
            if (auto* group = Engine::ComponentCast<Engine::CanvasGroup>(component.get()); group && group->alpha <= 0)
                return; // faded out: nothing below takes a touch
            button = button || Engine::ComponentCast<CustomButton>(component.get()) != nullptr;
        }
        if (auto* rect = object.GetComponent<Engine::RectTransform>(); button && rect) {
            // Interface corners are used as pixels directly, without the camera; the limits give a
            // turned rect an upright box.
            const auto corners = rect->WorldCorners();
            float left = corners[0].x, right = corners[0].x, bottom = corners[0].y, top = corners[0].y;
            for (const auto& c : corners) {
                left = std::min(left, c.x);
                right = std::max(right, c.x);
                bottom = std::min(bottom, c.y);
                top = std::max(top, c.y);
            }
            Add(object.GetName(), left, bottom, right, top);
        }
        if (auto* collider = object.GetComponent<Engine::BoxCollider>()) AddCollider(object, *collider);
        for (auto& child : object.Children()) Visit(*child);
    }
};

} // namespace

std::vector<ControlBoxes::Box> ControlBoxes::Take(Engine::Runtime& runtime) {
    std::vector<Box> boxes;
    Walk walk{static_cast<float>(runtime.Platform().ScreenHeight()), Engine::Application::PixelsPerPoint(),
              Engine::Camera::Main(), boxes};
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
