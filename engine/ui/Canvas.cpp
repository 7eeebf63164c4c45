#include "engine/ui/Canvas.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

bool Canvas::IsRootCanvas() const {
    for (GameObject* p = GetGameObject().Parent(); p != nullptr; p = p->Parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::FitToScreen(int screenWidth, int screenHeight) {
    if (!IsRootCanvas()) return;
    float scale = scaleFactor > 0 ? scaleFactor : 1.0f;
    Transform& t = GetTransform();
    // Placed in the world: a root canvas may hang under a plain object (a persistent loader's cover).
    t.SetPosition({screenWidth * 0.5f, screenHeight * 0.5f, 0});
    t.SetRotation(Quaternion::Identity());
    t.SetLocalScale({scale, scale, 1});
    if (auto* rect = GetGameObject().GetComponent<RectTransform>()) {
        rect->sizeDelta = {screenWidth / scale, screenHeight / scale};
        rect->pivot = {0.5f, 0.5f};
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
    }
}

void Canvas::OnCreate() {
    if (Runtime::TryCurrent()) FitToScreen(Application::ScreenWidth(), Application::ScreenHeight());
}

} // namespace Engine
