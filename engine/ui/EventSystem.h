#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace Engine {

class Canvas;
class GameObject;
class Graphic;

struct UiRaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    int sortingOrder = 0;
    int drawIndex = 0; // position in the frame's draw order; larger is drawn later, in front
};

// The pointer hit test over every active root canvas of the live scenes.
class EventSystem {
public:
    // Graphics that are raycast targets, active in the hierarchy, not under a canvas group faded
    // out (alpha 0), have a rectangle transform and contain the screen point; front-most (drawn
    // last) first. `results` is cleared first.
    static void RaycastAll(Vector2 screenPosition, std::vector<UiRaycastResult>& results);
    static std::vector<UiRaycastResult> RaycastAll(Vector2 screenPosition);
    // Hit tests run since the process started; lets callers check they test once per frame.
    static std::uint64_t RaycastCount();
};

} // namespace Engine
