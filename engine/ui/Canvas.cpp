/*
 * Scales and centres a root canvas over the screen and keeps its safe area inside the reserved
 * insets. Creation, both setters and each late update go through FitToCurrentScreen to
 * FitToScreen, which callers may also use directly. The last fit is remembered, so a repeated call
 * returns before it touches a transform. A change that the remembered values don't show must
 * therefore reset lastFit first.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectMap.h"
#include "engine/core/Runtime.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <utility>

namespace Engine {

bool Canvas::IsRootCanvas() const {
    for (GameObject* p = GetGameObject().Parent(); p != nullptr; p = p->Parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::SetReferenceResolution(Vector2 size) {
    referenceResolution = size;
    lastFit = {};
    FitToCurrentScreen();
}

void Canvas::SetSafeArea(RectTransform* rect) {
    safeArea = rect;
    // The safe area is not part of Fit: without this reset, an unchanged screen would return early
    // and the new rectangle would not be placed.
    lastFit = {};
    FitToCurrentScreen();
}

void Canvas::FitToCurrentScreen() {
    if (Runtime::TryCurrent())
        FitToScreen(Application::ScreenWidth(), Application::ScreenHeight(), Application::ReservedInsets());
}

void Canvas::FitToScreen(int screenWidth, int screenHeight, ScreenInsets insets) {
    if (!IsRootCanvas()) return;
    if (referenceResolution.x > 0 && referenceResolution.y > 0 && screenWidth > 0 && screenHeight > 0) {
        Vector2 reference = referenceResolution;
        // For a 1080 × 1920 reference on a 2400 × 1080 screen, turning gives min(2400/1920,
        // 1080/1080) = 1; unturned, it would be 1080/1920 = 0.5625.
        if (screenWidth > screenHeight && reference.y > reference.x) std::swap(reference.x, reference.y);
        scaleFactor =
            std::min(static_cast<float>(screenWidth) / reference.x, static_cast<float>(screenHeight) / reference.y);
    }
    float scale = scaleFactor > 0 ? scaleFactor : 1.0f;
    const Fit fit{screenWidth, screenHeight, insets, scale};
    // Compared after the scale is known, so a scaleFactor set by hand also leads to a new fit.
    if (fit == lastFit) return;
    lastFit = fit;
    Transform& t = GetTransform();
    // Placed in the world: a root canvas may hang under a plain object (a persistent loader's cover).
    t.SetPosition({screenWidth * 0.5f, screenHeight * 0.5f, 0});
    t.SetRotation(Quaternion::Identity());
    t.SetLocalScale({scale, scale, 1});
    if (auto* rect = GetGameObject().GetComponent<RectTransform>()) {
        rect->pivot = {0.5f, 0.5f};
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        rect->Resize({screenWidth / scale, screenHeight / scale});
    }
    // Opposite insets together never take more than the screen.
    const auto clamp = [scale](float a, float b, int extent, float& outA, float& outB) {
        a = std::max(a, 0.0f);
        b = std::max(b, 0.0f);
        const float total = a + b, room = static_cast<float>(std::max(extent, 0));
        // Both sides shrink by one factor: 90 and 30 on a 60 pixel extent total 120, so they
        // become 45 and 15 pixels, then canvas units.
        const float shrink = total > room && total > 0 ? room / total : 1.0f;
        outA = a * shrink / scale;
        outB = b * shrink / scale;
    };
    ScreenInsets units;
    clamp(insets.left, insets.right, screenWidth, units.left, units.right);
    clamp(insets.bottom, insets.top, screenHeight, units.bottom, units.top);
    FitSafeArea(units);
}

void Canvas::FitSafeArea(ScreenInsets units) {
    if (!safeArea) return;
    safeArea->pivot = {0.5f, 0.5f};
    safeArea->anchorMin = {0, 0};
    safeArea->anchorMax = {1, 1};
    // With stretched anchors the size is the canvas plus this negative amount. Insets of 40 left
    // and 0 right on 1000 units give width 960 and centre +20, so it spans -460 to 500.
    safeArea->Resize({-(units.left + units.right), -(units.bottom + units.top)});
    safeArea->SetAnchoredPosition({(units.left - units.right) * 0.5f, (units.bottom - units.top) * 0.5f});
}

void Canvas::RemapReferences(const ObjectMap& map) {
    map.Remap(safeArea);
    lastFit = {};
}

void Canvas::OnCreate() {
    lastFit = {}; // a copy of a template fits its own objects
    FitToCurrentScreen();
}

void Canvas::OnLateUpdate() { FitToCurrentScreen(); }

} // namespace Engine
