#pragma once

#include "engine/core/Component.h"

namespace Engine {

class GameObject;

// Fades an interface subtree as one: each graphic at or below this object is drawn with its own
// alpha times the alphas of the groups above it. A subtree faded out completely (a group alpha of
// 0 on the way) is not found by the pointer hit test either: what cannot be seen cannot be touched.
class CanvasGroup : public Cloneable<CanvasGroup> {
public:
    float alpha = 1; // 0 … 1

    // The product of the group alphas at and above `object`; 1 when there are none.
    static float AlphaAt(const GameObject& object);
};

} // namespace Engine
