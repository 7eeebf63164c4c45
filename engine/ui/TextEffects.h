#pragma once

#include "engine/core/Math.h"
#include "engine/render/Color.h"

namespace Engine {

// An outline around the glyphs and a shadow under them, sized as shares of the font size so they
// follow the label wherever it is drawn; a width or a colour alpha of 0 switches one off. The
// outline keeps text readable over any background; the shadow sits under text and outline.
struct TextEffects {
    Color outlineColor = Color::Clear();
    float outlineWidth = 0; // of the font size
    Color shadowColor = Color::Clear();
    Vector2 shadowOffset{}; // of the font size, y up

    bool HasOutline() const { return outlineWidth > 0 && outlineColor.a > 0; }
    bool HasShadow() const { return shadowColor.a > 0 && (shadowOffset.x != 0 || shadowOffset.y != 0); }
};

} // namespace Engine
