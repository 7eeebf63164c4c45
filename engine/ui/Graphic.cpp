/*
 * Caches the rectangle once found; while there is none, each call looks again.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

RectTransform* Graphic::GetRectTransform() const {
    if (!rectTransform) rectTransform = GetGameObject().GetComponent<RectTransform>();
    return rectTransform;
}

} // namespace Engine
