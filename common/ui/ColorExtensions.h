#pragma once

#include "engine/render/Color.h"
#include "engine/ui/Graphic.h"

namespace Assets::Common::Scripts::Extensions {

class ColorExtensions {
public:
    ColorExtensions() = delete;

    // The graphic's colour with alpha := value; the graphic itself is left as it is.
    static Engine::Color ChangeAlpha(const Engine::Graphic& graphic, float value) {
        return graphic.GetColor().WithAlpha(value);
    }
};

} // namespace Assets::Common::Scripts::Extensions
