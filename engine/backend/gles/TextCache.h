#pragma once

#include "engine/backend/gles/TextLayers.h"
#include "engine/backend/gles/TextRasterizer.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

// Text rasterised once per content (TextRasterizer) into alpha textures, found again by text, font
// and pixel size without allocating; textures unused for a while go. A font whose name has "Bold"
// in it gets the bold face, every other the regular one. A text with an outline or a shadow is a
// texture of its own, its layers baked in (TextLayers) and padded for them.
class TextCache {
public:
    struct Texture {
        GLuint id = 0;
        int width = 0;
        int height = 0;
        int padding = 0; // pixels added on every side for the layers; width and height include it
        bool layered = false;
        int inkLow = 0, inkHigh = 0; // the rows with ink, from the bottom of the text inside any padding
        std::uint64_t lastUsed = 0;

        // The text's own box inside the padding, in texture pixels.
        float TextWidth() const { return static_cast<float>(width - 2 * padding); }
        float TextHeight() const { return static_cast<float>(height - 2 * padding); }
    };

    explicit TextCache(std::filesystem::path fontFolder);
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    ~TextCache();

    // The texture of `text` (UTF-8; "\n" breaks lines, `wrapWidth` > 0 also wraps) at a pixel
    // size, with the outline and shadow of `layers`; null for empty text or a face that cannot be
    // read (reported once).
    const Texture* Get(std::string_view text, std::string_view font, int pixelSize, int wrapWidth = 0,
                       TextLayers layers = {});
    // Deletes every texture; each is rasterised again when next asked for.
    void Clear();
    // Advances the cache's frame; textures unused for EvictAfterFrames are deleted.
    void EndFrame();
    std::size_t Size() const { return textures.size(); }
    std::uint64_t Renders() const { return renders; }

    static constexpr std::uint64_t EvictAfterFrames = 600;

private:
    // What a texture is made from beside the text and font.
    struct Shape {
        int pixelSize = 0;
        int wrapWidth = 0;
        TextLayers layers;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    struct Key {
        std::string text;
        std::string font;
        Shape shape;
    };
    struct KeyView {
        std::string_view text;
        std::string_view font;
        Shape shape;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const noexcept;
        std::size_t operator()(const Key& k) const noexcept { return (*this)(KeyView{k.text, k.font, k.shape}); }
    };
    struct Equal {
        using is_transparent = void;
        static KeyView View(const Key& k) { return {k.text, k.font, k.shape}; }
        static KeyView View(const KeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const noexcept {
            KeyView x = View(a), y = View(b);
            return x.shape == y.shape && x.text == y.text && x.font == y.font;
        }
    };

    TextRasterizer rasterizer;
    TextRasterizer::Bitmap bitmap; // reused
    LayeredBitmap layered;         // reused
    std::unordered_map<Key, Texture, Hash, Equal> textures;
    std::uint64_t frame = 0;
    std::uint64_t renders = 0;
};

} // namespace Engine
