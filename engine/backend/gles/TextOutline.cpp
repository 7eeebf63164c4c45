/*
 * Bakes glyph coverage and a grown copy of it into a two-channel picture, padded so that the
 * outline has room. A weighted disc is built once from the radius, then each output pixel takes
 * the strongest coverage found under it.
 */
#include "engine/backend/gles/TextOutline.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void BakeOutline(const TextRasterizer::Bitmap& text, int radius, OutlinedBitmap& out) {
    radius = std::max(radius, 0);
    const int pad = radius > 0 ? radius + 1 : 0;
    out.width = text.width + 2 * pad;
    out.height = text.height + 2 * pad;
    out.padding = pad;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 2, 0);
    // Reads outside the text give 0, so the disc may hang over its edges.
    auto source = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= text.width || y >= text.height) return 0;
        return text.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(text.width) +
                             static_cast<std::size_t>(x)];
    };
    // The disc as offsets with weights out of 256: full inside, falling over the last pixel.
    struct Tap {
        int dx, dy, weight;
    };
    std::vector<Tap> disc;
    for (int dy = -pad; dy <= pad; ++dy)
        for (int dx = -pad; dx <= pad; ++dx) {
            const float reach = static_cast<float>(radius) + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy));
            const int weight = static_cast<int>(std::lround(std::clamp(reach, 0.0f, 1.0f) * 256));
            if (weight > 0) disc.push_back({dx, dy, weight});
        }
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int sx = x - pad, sy = y - pad;
            int grown = 0;
            // Products stay scaled by 256 until the shift below: full coverage under a half-weight
            // tap gives 255 * 128 = 32640, which becomes 127.
            for (const Tap& tap : disc) grown = std::max(grown, source(sx + tap.dx, sy + tap.dy) * tap.weight);
            std::uint8_t* pixel =
                &out.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)) * 2];
            pixel[0] = static_cast<std::uint8_t>(source(sx, sy));
            // The outline never falls below the fill. At radius 0 the single tap weighs 128, and
            // this maximum makes both bytes equal.
            pixel[1] = static_cast<std::uint8_t>(std::max(grown >> 8, static_cast<int>(pixel[0])));
        }
}

} // namespace Engine
