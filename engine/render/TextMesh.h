#pragma once

#include "engine/ui/TextLabel.h"

namespace Engine {

// A text label placed in the world rather than on a canvas; the hit test never finds it.
class TextMesh : public Cloneable<TextMesh, TextLabel> {
public:
    TextMesh() { SetRaycastTarget(false); }
};

} // namespace Engine
