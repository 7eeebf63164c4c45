#pragma once

#include "engine/backend/gles/TextRasterizer.h"

#include <cstdint>
#include <vector>

namespace Engine {

// Where a text's outline and shadow go, in pixels of its picture.
struct TextLayers {
    int outline = 0;              // the outline's radius; 0: none
    int shadowX = 0, shadowY = 0; // the shadow's offset, y up; both 0: none
    bool Any() const { return outline > 0 || shadowX != 0 || shadowY != 0; }
    friend bool operator==(const TextLayers&, const TextLayers&) = default;
};

// Text coverage with its outline and shadow baked beside it, so the whole is one texture fetch a
// pixel when drawn (a software GL pays for every extra quad and fetch): four bytes a pixel, the
// glyphs' coverage, the outline's (the glyphs grown by a disc of its radius, the disc's edge smoothed
// over a pixel), the shadow's (what outline or glyphs cover, moved by its offset) and 255. The
// picture gains `padding` pixels on every side, room for both.
struct LayeredBitmap {
    int width = 0;
    int height = 0;
    int padding = 0;
    std::vector<std::uint8_t> pixels; // rows top first
};

void BakeTextLayers(const TextRasterizer::Bitmap& text, const TextLayers& layers, LayeredBitmap& out);

} // namespace Engine
