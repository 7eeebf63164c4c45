/*
 * Multiplies the group alphas from the object up through its parents, stopping once the product is
 * no longer positive.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"

namespace Engine {

float CanvasGroup::AlphaAt(const GameObject& object) {
    float alpha = 1;
    for (const GameObject* o = &object; o != nullptr && alpha > 0; o = o->Parent())
        if (const auto* group = o->GetComponent<CanvasGroup>()) alpha *= group->alpha;
    return alpha;
}

} // namespace Engine
