/*
 * Composes glyph coverage, outline and shadow into one padded four-channel picture. A first pass
 * writes the glyphs and their grown silhouette; a second copies that silhouette, shifted, into the
 * shadow channel, so it needs the first pass finished.
 */
#include "engine/backend/gles/TextLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Engine {

void BakeTextLayers(const TextRasterizer::Bitmap& text, const TextLayers& layers, LayeredBitmap& out) {
    const int radius = std::max(layers.outline, 0);
    const int reach = radius > 0 ? radius + 1 : 0;
    // The same padding on all sides, sized for the larger shadow offset: outline 2 with shadow (3,
    // -1) gives 3 + 3 = 6, so 40 x 20 text becomes 52 x 32.
    const int pad = reach + std::max(std::abs(layers.shadowX), std::abs(layers.shadowY));
    out.width = text.width + 2 * pad;
    out.height = text.height + 2 * pad;
    out.padding = pad;
    const auto count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.pixels.assign(count * 4, 0);
    auto source = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= text.width || y >= text.height) return 0;
        return text
            .coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(text.width) + static_cast<std::size_t>(x)];
    };
    // The disc as offsets with weights out of 256: full inside, falling over the last pixel.
    struct Tap {
        int dx, dy, weight;
    };
    std::vector<Tap> disc;
    for (int dy = -reach; dy <= reach && radius > 0; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            // For radius 2 the tap at (2, 0) weighs 128, (1, 2) weighs 68 and (3, 0) nothing, so
            // the outline leaves the outermost pixel of `reach` empty.
            const float inside =
                static_cast<float>(radius) + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy));
            const int weight = static_cast<int>(std::lround(std::clamp(inside, 0.0f, 1.0f) * 256));
            if (weight > 0) disc.push_back({dx, dy, weight});
        }
    auto pixel = [&](int x, int y) {
        return &out.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                            static_cast<std::size_t>(x)) *
                           4];
    };
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int sx = x - pad, sy = y - pad;
            const int fill = source(sx, sy);
            int grown = fill;
            // Taking the strongest tap, not the sum, keeps the result within 255; starting from
            // `fill` keeps the outline at least as strong as the glyphs.
            for (const Tap& tap : disc) grown = std::max(grown, (source(sx + tap.dx, sy + tap.dy) * tap.weight) >> 8);
            std::uint8_t* p = pixel(x, y);
            p[0] = static_cast<std::uint8_t>(fill);
            p[1] = static_cast<std::uint8_t>(radius > 0 ? grown : 0);
            p[3] = 255;
        }
    if (layers.shadowX == 0 && layers.shadowY == 0) return;
    // The shadow takes the silhouette from the pixel its offset leads back to (rows run down).
    const int channel = radius > 0 ? 1 : 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Offsets point up while rows run down, hence the plus: with shadowY -2, row 10 reads
            // row 8 and the shadow falls below. Sources outside the picture leave the cleared 0.
            const int fromX = x - layers.shadowX, fromY = y + layers.shadowY;
            if (fromX < 0 || fromY < 0 || fromX >= out.width || fromY >= out.height) continue;
            pixel(x, y)[2] = pixel(fromX, fromY)[channel];
        }
}

} // namespace Engine
