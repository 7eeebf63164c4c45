#pragma once

#include <string_view>

namespace Engine {

// How a sprite is drawn, chosen from its name: sprites carry no pixels in this engine, so the
// renderer paints each from a small vocabulary of shapes and DejaVu symbols.
struct SpriteLook {
    enum class Shape { RoundedRect, Ellipse, Glyph, Flat };
    Shape shape = Shape::RoundedRect;
    std::string_view glyph;     // UTF-8, for Shape::Glyph
    float radiusFraction = 0.2f; // rounded rectangle: corner radius over the short side

    static SpriteLook ForName(std::string_view spriteName);
};

} // namespace Engine
