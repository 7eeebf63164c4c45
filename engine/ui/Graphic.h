#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace Engine {

class RectTransform;

// Anything drawn with a colour: images and text labels. Under a canvas it is drawn in hierarchy
// order and, when it is a raycast target, found by the pointer hit test.
class Graphic : public Component {
public:
    Color GetColor() const { return color; }
    void SetColor(Color value) { color = value; }
    float Alpha() const { return color.a; }
    void SetAlpha(float value) { color.a = value; }

    bool RaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool value) { raycastTarget = value; }

    // The rectangle transform of the same object, or null (then the hit test cannot find it).
    RectTransform* GetRectTransform() const;

protected:
    Graphic() = default;
    // A copy finds its own rectangle.
    Graphic(const Graphic& other) : Component(other), color(other.color), raycastTarget(other.raycastTarget) {}

private:
    Color color = Color::White();
    bool raycastTarget = true;
    // Components are never removed, so a rectangle once found stays valid.
    mutable RectTransform* rectTransform = nullptr;
};

} // namespace Engine
