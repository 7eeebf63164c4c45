/*
 * Turns a UTF-8 string into one 8-bit coverage picture: the bytes become code points, a pen moving
 * in fractional pixels places a glyph for each, and the glyphs are then rasterised one by one and
 * merged. Render drives these steps and takes its font from FaceFor, which tries each face once
 * and keeps the result, even a failure. The working vectors are members refilled by each call, so
 * one object must not render on two threads at once.
 */
#include "engine/backend/gles/TextRasterizer.h"

#include "engine/core/Log.h"
#include "engine/core/ReadFile.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace Engine {

// `info` points into `data`, so the bytes must stay unchanged and in place for as long as the face
// is used.
struct TextRasterizer::Face {
    std::vector<unsigned char> data; // stb_truetype reads the font in place
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0; // font units
    int replacementGlyph = 0;                 // U+FFFD's glyph, 0 when the face has none
};

namespace {

constexpr char32_t Replacement = 0xFFFD;
constexpr std::uintmax_t MaxFaceBytes = 64u << 20; // DejaVu's faces are under 1 MiB

// UTF-8 to code points; a malformed or truncated sequence becomes one replacement character.
void Decode(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes still to come. For C3 A9 this is 1 and cp starts as 3; the loop below
        // then gives (3 << 6) | 0x29 = 0xE9.
        std::size_t extra = 0;
        char32_t cp = byte;
        if (byte >= 0x80) {
            if ((byte & 0xE0) == 0xC0) extra = 1, cp = byte & 0x1F;
            else if ((byte & 0xF0) == 0xE0) extra = 2, cp = byte & 0x0F;
            else if ((byte & 0xF8) == 0xF0) extra = 3, cp = byte & 0x07;
            else extra = text.size(); // a stray continuation byte or an invalid lead
        }
        // The last continuation byte must lie inside the text. An invalid lead set `extra` to the
        // whole length, so it fails here at every position.
        bool ok = i + extra < text.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(ok ? cp : Replacement);
        // After a failure just one byte is skipped, so a good character behind a broken sequence
        // survives: C3 41 gives U+FFFD, then "A".
        i += ok ? extra + 1 : 1;
    }
}

} // namespace

TextRasterizer::TextRasterizer(std::filesystem::path folder) : fontFolder(std::move(folder)) {}

// Defined here because destroying the unique_ptrs needs the complete Face, which the header only
// declares.
TextRasterizer::~TextRasterizer() = default;

TextRasterizer::Face* TextRasterizer::FaceFor(bool bold) {
    std::size_t slot = bold ? 1 : 0;
    if (faceTried[slot]) return faces[slot].get();
    // Set before the attempt, so a face that fails stays null and is neither read nor logged
    // again.
    faceTried[slot] = true;
    std::filesystem::path file = fontFolder / (bold ? BoldFace : RegularFace);
    auto face = std::make_unique<Face>();
    // In one read: a face is most of a megabyte, and character by character it took milliseconds.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error); // fails for a folder
    if (!error && size > 0 && size <= MaxFaceBytes) {
        try {
            if (std::optional<std::string> bytes = ReadFile(file)) face->data.assign(bytes->begin(), bytes->end());
        } catch (const std::runtime_error&) {
            face->data.clear();
        }
    }
    // With no bytes the offset is -1, and the test below stops before stb_truetype is handed an
    // empty buffer.
    int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
        Log::Warning("Cannot open the font " + file.string() +
                     (face->data.empty() ? ": unreadable" : ": not a TrueType font"));
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    face->replacementGlyph = stbtt_FindGlyphIndex(&face->info, static_cast<int>(Replacement));
    // Moving the pointer leaves the Face where it is, so `info` still points at valid bytes.
    faces[slot] = std::move(face);
    return faces[slot].get();
}

// `out` is left untouched when this returns false; otherwise its old contents are replaced.
bool TextRasterizer::Render(std::string_view text, bool bold, int pixelSize, int wrapWidth, Bitmap& out) {
    if (text.empty() || pixelSize < 1) return false;
    Face* face = FaceFor(bold);
    if (!face) return false;
    const stbtt_fontinfo& info = face->info;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));

    // Layout: glyph positions per line, lines broken at "\n" and, when wrapping, at spaces.
    Decode(text, codepoints);
    placed.clear();
    lineWidths.clear();
    int line = 0;
    float x = 0;
    int previous = 0;
    // Both are indices into `placed`; -1 means the current line has no blank to break at.
    std::ptrdiff_t lineStart = 0, lastSpace = -1;
    for (char32_t cp : codepoints) {
        if (cp == U'\n') {
            lineWidths.push_back(x);
            ++line;
            x = 0;
            previous = 0;
            lineStart = static_cast<std::ptrdiff_t>(placed.size());
            lastSpace = -1;
            continue;
        }
        int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // A character the face lacks (the page's faces are subsets) shows as the replacement mark,
        // never as nothing; the face's own missing-glyph box only if it lacks that too.
        if (glyph == 0 && cp >= U' ') glyph = face->replacementGlyph;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        float at =
            x + (previous ? static_cast<float>(stbtt_GetGlyphKernAdvance(&info, previous, glyph)) * scale : 0.0f);
        bool blank = cp == U' ' || cp == U'\t';
        // Only a visible glyph triggers a wrap, so blanks may hang past the limit. With a width of
        // 50 and advances of 10, "aaa bbb" overflows at the second b (50 + 10): the first b moves
        // from 40 to 0, the second lands at 10, and the closed line is 30 wide.
        if (wrapWidth > 0 && !blank && lastSpace >= lineStart &&
            at + static_cast<float>(advance) * scale > static_cast<float>(wrapWidth)) {
            // The word under way moves to a new line; the space before it is dropped.
            const std::size_t from = static_cast<std::size_t>(lastSpace) + 1;
            // If the overflowing glyph is the first of its word, nothing after the blank is placed
            // yet, and the shift brings the glyph itself to 0.
            float shift = from < placed.size() ? placed[from].x : at;
            lineWidths.push_back(placed[static_cast<std::size_t>(lastSpace)].x);
            ++line;
            for (std::size_t k = from; k < placed.size(); ++k) {
                placed[k].x -= shift;
                placed[k].line = line;
            }
            at -= shift;
            lineStart = static_cast<std::ptrdiff_t>(from);
            lastSpace = -1;
        }
        placed.push_back({glyph, at, line, blank});
        if (blank) lastSpace = static_cast<std::ptrdiff_t>(placed.size()) - 1;
        x = at + static_cast<float>(advance) * scale;
        previous = glyph;
    }
    // The last line has no break to close it; this also keeps `lineWidths` from being empty for
    // max_element below.
    lineWidths.push_back(x);

    // Both round away from the baseline, descent being negative below it: 14.8 and -3.8 become 15
    // and -4, a single line of 19 rows.
    const float ascent = std::ceil(static_cast<float>(face->ascent) * scale);
    const float descent = std::floor(static_cast<float>(face->descent) * scale);
    const float lineAdvance = std::ceil(static_cast<float>(face->ascent - face->descent + face->lineGap) * scale);
    out.width = std::max(1, static_cast<int>(std::ceil(*std::max_element(lineWidths.begin(), lineWidths.end()))));
    out.height = static_cast<int>(lineAdvance) * line + static_cast<int>(ascent - descent);
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);

    for (const Placed& p : placed) {
        if (p.blank) continue;
        // The fraction goes to the rasteriser and the whole part to the position, so spacing keeps
        // its subpixel precision: 12.3 draws at column 12, shifted by 0.3.
        float whole = std::floor(p.x);
        float fraction = p.x - whole;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&info, p.glyph, scale, scale, fraction, 0, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) continue;
        glyphPixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        stbtt_MakeGlyphBitmapSubpixel(&info, glyphPixels.data(), w, h, w, scale, scale, fraction, 0, p.glyph);
        int left = static_cast<int>(whole) + x0;
        // The baseline's row plus `y0`, which is negative for a glyph rising above the baseline.
        int top = static_cast<int>(ascent + lineAdvance * static_cast<float>(p.line)) + y0;
        // Clips to the picture, since a glyph may reach past its advance box: with `left` at -1
        // the copy starts at its column 1.
        for (int gy = std::max(0, -top); gy < h && top + gy < out.height; ++gy)
            for (int gx = std::max(0, -left); gx < w && left + gx < out.width; ++gx) {
                std::uint8_t& dst =
                    out.coverage[static_cast<std::size_t>(top + gy) * static_cast<std::size_t>(out.width) +
                                 static_cast<std::size_t>(left + gx)];
                // The larger value wins where neighbouring glyphs overlap, so a later box's empty
                // pixels erase nothing and no sum can overflow.
                dst = std::max(dst, glyphPixels[static_cast<std::size_t>(gy) * static_cast<std::size_t>(w) +
                                                static_cast<std::size_t>(gx)]);
            }
    }
    return true;
}

} // namespace Engine
