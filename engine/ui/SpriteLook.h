#pragma once

#include "engine/core/Math.h"
#include "engine/render/Color.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// How a sprite is drawn: sprites carry no pixels in this engine, so the renderer paints each as
// a shape or a glyph of the interface font. A rounded rectangle may be shaded, lighter at its top
// and darker at its bottom, and cast a shadow: the same shape behind it, offset and blurred, in
// the image's own units (so it scales with the canvas).
struct SpriteLook {
    enum class Shape { RoundedRect, Ellipse, Glyph, Flat };
    Shape shape = Shape::RoundedRect;
    std::string glyph;            // UTF-8, for Shape::Glyph
    float radiusFraction = 0.25f; // rounded rectangle: corner radius over the short side
    float sheen = 0;              // rounded rectangle: the top this share toward white, the bottom toward black
    Color shadowColor = Color::Clear();
    Vector2 shadowOffset{}; // y up
    float shadowBlur = 0;

    static SpriteLook Glyph(std::string glyph) { return {Shape::Glyph, std::move(glyph), 0}; }
    static SpriteLook Rounded(float radiusFraction, float sheen = 0) {
        SpriteLook look;
        look.radiusFraction = radiusFraction;
        look.sheen = sheen;
        return look;
    }
    SpriteLook WithShadow(Color color, Vector2 offset, float blur) const {
        SpriteLook look = *this;
        look.shadowColor = color;
        look.shadowOffset = offset;
        look.shadowBlur = blur;
        return look;
    }
};

// The looks of a scene's sprites by their exact names, supplied by the scene to its canvases.
// A sprite the table does not name is drawn with the default look (a rounded rectangle).
class SpriteLookTable {
public:
    // A second look for the same name replaces the first.
    void Set(std::string spriteName, SpriteLook look);
    const SpriteLook& For(std::string_view spriteName) const;
    static const SpriteLook& Default();

private:
    std::vector<std::pair<std::string, SpriteLook>> looks; // a handful: a scan beats hashing
};

} // namespace Engine
