/*
 * Finds the graphics under a screen point by walking the live scenes in draw order, then sorts the
 * hits front to back. Search descends from each root until it meets a canvas, Canvas fits that one
 * to the screen, and Visit numbers the graphics beneath it and collects those containing the
 * point. One Walk serves the whole query, so its counter runs on across canvases and roots.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/GameObject.h"
#include "engine/render/LiveScenes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <atomic>

namespace Engine {

namespace {

// A plain tally that orders no other memory, so relaxed access is enough.
std::atomic<std::uint64_t> raycasts{0};

struct Walk {
    Vector2 screen;
    std::vector<UiRaycastResult>& out;
    int drawIndex = 0;

    // The method's name hides the class inside Walk, hence the qualified Engine::Canvas.
    void Canvas(Engine::Canvas& canvas) {
        canvas.FitToScreen(Application::ScreenWidth(), Application::ScreenHeight(), Application::ReservedInsets());
        Visit(canvas.GetGameObject(), canvas);
    }

    // Pre-order: an object draws before its children, siblings in order.
    void Visit(GameObject& object, Engine::Canvas& canvas) {
        if (!object.ActiveSelf() || object.IsPendingDestroy()) return;
        bool hidden = false;
        // Groups are checked in a pass of their own, because a group may come after a graphic in
        // the component list.
        for (auto& component : object.Components())
            if (auto* group = ComponentCast<CanvasGroup>(component.get())) hidden = hidden || group->alpha <= 0;
        if (hidden) return; // faded out: nothing below is drawn, so nothing below is hit
        for (auto& component : object.Components()) {
            auto* graphic = ComponentCast<Graphic>(component.get());
            if (!graphic) continue;
            // Numbered before the checks below, so graphics that are not hit still take a place in
            // the draw order.
            int index = drawIndex++;
            if (!graphic->RaycastTarget()) continue;
            RectTransform* rect = graphic->GetRectTransform();
            if (!rect || !rect->ContainsWorldPoint(canvas.ScreenToWorldPoint(screen))) continue;
            out.push_back({&object, graphic, &canvas, canvas.sortingOrder, index});
        }
        // The same canvas is handed down, so hits under a nested canvas report the root's
        // sortingOrder.
        for (auto& child : object.Children()) Visit(*child, canvas);
    }

    // Finds root canvases below a non-interface object.
    void Search(GameObject& object) {
        if (!object.ActiveSelf() || object.IsPendingDestroy()) return;
        for (auto& component : object.Components()) {
            if (auto* canvas = ComponentCast<Engine::Canvas>(component.get())) {
                Canvas(*canvas);
                // Visit has already covered everything below; searching on would report graphics
                // under a nested canvas twice.
                return;
            }
        }
        for (auto& child : object.Children()) Search(*child);
    }
};

} // namespace

void EventSystem::RaycastAll(Vector2 screenPosition, std::vector<UiRaycastResult>& results) {
    results.clear();
    raycasts.fetch_add(1, std::memory_order_relaxed);
    Runtime* runtime = Runtime::TryCurrent();
    if (!runtime) return;
    Walk walk{screenPosition, results};
    ForEachLiveRoot(*runtime, [&](GameObject& root) { walk.Search(root); });
    // Draw indices are unique, so the order is total and an in-place sort suffices.
    std::sort(results.begin(), results.end(), [](const UiRaycastResult& a, const UiRaycastResult& b) {
        // Order 1 with index 2 comes before order 0 with index 7; within one order the larger
        // index leads.
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.drawIndex > b.drawIndex;
    });
}

std::vector<UiRaycastResult> EventSystem::RaycastAll(Vector2 screenPosition) {
    std::vector<UiRaycastResult> results;
    RaycastAll(screenPosition, results);
    return results;
}

std::uint64_t EventSystem::RaycastCount() { return raycasts.load(std::memory_order_relaxed); }

} // namespace Engine
