#pragma once

#include "engine/backend/gles/TextRasterizer.h"

#include <cstdint>
#include <vector>

namespace Engine {

// Text coverage with an outline baked beside it, for one texture fetch per pixel when drawn: two
// bytes a pixel, the glyphs' coverage and the coverage of the glyphs grown by the outline's
// radius (a disc, its edge smoothed over a pixel). The picture gains `padding` pixels on every
// side, room for the outline.
struct OutlinedBitmap {
    int width = 0;
    int height = 0;
    int padding = 0;
    std::vector<std::uint8_t> pixels; // (fill, outline) pairs, rows top first
};

// `radius` in pixels; 0 copies the coverage with an empty outline and no padding.
void BakeOutline(const TextRasterizer::Bitmap& text, int radius, OutlinedBitmap& out);

} // namespace Engine
