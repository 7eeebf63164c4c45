#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

// Lays out and rasterises lines of text with stb_truetype from the DejaVu faces in a font folder
// (Latin, Cyrillic and the symbols the interface draws; the page's are subsets of the window's,
// cmake/FontSubset.cmake), so every platform the renderer runs on draws the same glyphs. A pixel size is pixels per em, as type sizes usually are.
class TextRasterizer {
public:
    // Coverage in 0 … 255, rows top first.
    struct Bitmap {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> coverage;
    };

    static constexpr const char* RegularFace = "DejaVuSans.ttf";
    static constexpr const char* BoldFace = "DejaVuSans-Bold.ttf";

    // Faces are read when first needed.
    explicit TextRasterizer(std::filesystem::path fontFolder);
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;
    ~TextRasterizer();

    // `text` is UTF-8 (bytes that are not, and characters the face has no glyph for, draw as
    // U+FFFD); "\n" breaks lines, and a positive
    // `wrapWidth` also breaks at spaces to keep lines within it (a longer word keeps its own line).
    // False for empty text, a size below 1 or a face that cannot be read (logged once per face).
    bool Render(std::string_view text, bool bold, int pixelSize, int wrapWidth, Bitmap& out);

private:
    struct Face;
    struct Placed {
        int glyph = 0;
        float x = 0;
        int line = 0;
        bool blank = false;
    };

    Face* FaceFor(bool bold);

    std::filesystem::path fontFolder;
    std::array<std::unique_ptr<Face>, 2> faces;
    std::array<bool, 2> faceTried{};
    // Reused between texts.
    std::vector<char32_t> codepoints;
    std::vector<Placed> placed;
    std::vector<float> lineWidths;
    std::vector<std::uint8_t> glyphPixels;
};

} // namespace Engine
