/*
 * Keeps one GL texture for each combination of text, font, size, wrap width and layers, so that a
 * string is rasterised only when it is first asked for or after it has been evicted. Get looks the
 * key up and, on a miss, renders into reused bitmaps, uploads the result and stores it. EndFrame
 * advances the frame counter that Get stamps on entries and drops those left unused too long. Get,
 * Clear and EndFrame make GL calls and need a current context.
 */
#include "engine/backend/gles/TextCache.h"

#include <algorithm>
#include <functional>

namespace Engine {

std::size_t TextCache::Hash::operator()(const KeyView& k) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    h ^= std::hash<std::string_view>{}(k.font) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= static_cast<std::size_t>(k.shape.pixelSize) * 0x100000001b3ULL + static_cast<std::size_t>(k.shape.wrapWidth);
    // Every field in 32 bits, so the mix is the same where size_t is (the browser's build).
    const TextLayers& l = k.shape.layers;
    // The low byte of each value is enough here, and masking keeps a negative shadow offset from
    // spreading into its neighbours' bits: -1 becomes 255. Values that are equal in those bytes
    // merely share a hash.
    const auto layers = static_cast<std::uint32_t>(l.outline & 0xff) |
                        static_cast<std::uint32_t>(l.shadowX & 0xff) << 8 |
                        static_cast<std::uint32_t>(l.shadowY & 0xff) << 16;
    h ^= static_cast<std::size_t>(layers) + 0x9e3779b9u + (h << 6) + (h >> 2);
    return h;
}

TextCache::TextCache(std::filesystem::path fontFolder) : rasterizer(std::move(fontFolder)) { textures.reserve(256); }

TextCache::~TextCache() { Clear(); }

void TextCache::Clear() {
    for (auto& [key, texture] : textures) glDeleteTextures(1, &texture.id);
    textures.clear();
}

const TextCache::Texture* TextCache::Get(std::string_view text, std::string_view font, int pixelSize, int wrapWidth,
                                         TextLayers layers) {
    if (text.empty() || pixelSize <= 0) return nullptr;
    // Done before the lookup, so that all negative outlines share the entry of outline 0.
    layers.outline = std::max(layers.outline, 0);
    auto found = textures.find(KeyView{text, font, {pixelSize, wrapWidth, layers}});
    if (found != textures.end()) {
        found->second.lastUsed = frame;
        return &found->second;
    }
    bool bold = font.find("Bold") != std::string_view::npos;
    // A failed render is not remembered, so the same request tries again on the next call.
    if (!rasterizer.Render(text, bold, pixelSize, wrapWidth, bitmap)) return nullptr;
    ++renders;

    Texture texture;
    texture.lastUsed = frame;
    const auto rowHasInk = [&](int row) {
        const auto* begin =
            bitmap.coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.width);
        return std::any_of(begin, begin + bitmap.width, [](std::uint8_t c) { return c != 0; });
    };
    int top = 0, bottom = bitmap.height - 1;
    while (top < bitmap.height && !rowHasInk(top)) ++top;
    while (bottom > top && !rowHasInk(bottom)) --bottom;
    // Both heights count up from the bitmap's bottom edge: with 20 rows and ink in rows 4 to 15,
    // inkHigh is 16 and inkLow is 4. A blank bitmap gives 0 for both.
    texture.inkHigh = bitmap.height - top;
    texture.inkLow = top < bitmap.height ? bitmap.height - 1 - bottom : 0;
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // Coverage rows are packed one byte a pixel; with GL's default alignment of 4, a width such as
    // 5 would be read with 3 bytes of padding per row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (layers.Any()) {
        // Four channels: the format a software GL samples fastest.
        BakeTextLayers(bitmap, layers, layered);
        texture.width = layered.width;
        texture.height = layered.height;
        texture.padding = layered.padding;
        texture.layered = true;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, layered.width, layered.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     layered.pixels.data());
    } else {
        texture.width = bitmap.width;
        texture.height = bitmap.height;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, bitmap.width, bitmap.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     bitmap.coverage.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    auto [it, inserted] =
        textures.emplace(Key{std::string(text), std::string(font), {pixelSize, wrapWidth, layers}}, texture);
    return &it->second;
}

void TextCache::EndFrame() {
    ++frame;
    // The sweep visits every entry, so it runs only on each 120th frame; an entry can therefore
    // outlive EvictAfterFrames by up to that long.
    if (frame % 120 != 0) return;
    for (auto it = textures.begin(); it != textures.end();) {
        if (frame - it->second.lastUsed > EvictAfterFrames) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Engine
