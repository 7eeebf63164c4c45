#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// How a sprite is drawn: sprites carry no pixels in this engine, so the renderer paints each as
// a shape or a glyph of the interface font.
struct SpriteLook {
    enum class Shape { RoundedRect, Ellipse, Glyph, Flat };
    Shape shape = Shape::RoundedRect;
    std::string glyph;            // UTF-8, for Shape::Glyph
    float radiusFraction = 0.25f; // rounded rectangle: corner radius over the short side

    static SpriteLook Glyph(std::string glyph) { return {Shape::Glyph, std::move(glyph), 0}; }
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
