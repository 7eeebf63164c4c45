#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

// Gives its object's rectangle one placement on a screen taller than wide (or square) and another
// on a wider one, so an interface can lay itself out anew when a phone is turned: the placement of
// the screen's shape is applied after the frame's updates whenever the shape differs from the last
// one applied (and at the first), or at once by FitToCurrentScreen. What is below the rectangle
// keeps its offsets from its anchors.
class OrientationLayout : public Cloneable<OrientationLayout> {
public:
    struct Placement {
        Vector2 anchorMin{0.5f, 0.5f};
        Vector2 anchorMax{0.5f, 0.5f};
        Vector2 pivot{0.5f, 0.5f};
        Vector2 sizeDelta{100, 100};
        Vector2 anchoredPosition{};
        float scale = 1; // the object's local scale, x and y
    };

    Placement portrait;
    Placement landscape;

    // The placement as the rectangle has it now, for either shape.
    static Placement Current(const GameObject& object);
    // Applies the placement of this screen's shape if it is not the one applied last.
    void Fit(int screenWidth, int screenHeight);
    // Applies the placement of the current runtime's screen now (after the placements were set).
    void FitToCurrentScreen();

protected:
    void OnCreate() override { applied = -1; } // a copy of a template places its own object
    void OnLateUpdate() override;

private:
    int applied = -1; // 0 portrait, 1 landscape, -1 none yet
};

} // namespace Engine
