/*
 * Switches a rectangle between two stored placements when the screen's shape changes, leaving
 * edits made to the rectangle in between alone until the next switch.
 */
#include "engine/ui/OrientationLayout.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

OrientationLayout::Placement OrientationLayout::Current(const GameObject& object) {
    const auto* rect = object.GetComponent<RectTransform>();
    if (!rect) return {};
    Placement p;
    p.anchorMin = rect->anchorMin;
    p.anchorMax = rect->anchorMax;
    p.pivot = rect->pivot;
    p.sizeDelta = rect->sizeDelta;
    p.anchoredPosition = rect->AnchoredPosition();
    p.scale = object.GetTransform().LocalScale().x;
    return p;
}

void OrientationLayout::Fit(int screenWidth, int screenHeight) {
    const int shape = screenWidth > screenHeight ? 1 : 0;
    if (shape == applied) return;
    auto* rect = GetGameObject().GetComponent<RectTransform>();
    if (!rect) return;
    // Recorded only once a rectangle is found, so an object without one tries again at the next
    // update.
    applied = shape;
    const Placement& p = shape == 1 ? landscape : portrait;
    rect->Place(p.anchorMin, p.anchorMax, p.pivot, p.sizeDelta, p.anchoredPosition);
    Transform& t = GetTransform();
    t.SetLocalScale({p.scale, p.scale, t.LocalScale().z});
}

void OrientationLayout::FitToCurrentScreen() {
    // Forgetting the shape makes Fit apply changed placements even on an unchanged screen; without
    // a current runtime, the next late update does it.
    applied = -1;
    if (Runtime::TryCurrent()) Fit(Application::ScreenWidth(), Application::ScreenHeight());
}

void OrientationLayout::OnLateUpdate() { Fit(Application::ScreenWidth(), Application::ScreenHeight()); }

} // namespace Engine
