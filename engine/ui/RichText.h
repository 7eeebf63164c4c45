#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A stretch of label text: plain characters, or one inline sprite.
struct TextRun {
    enum class Kind { Text, Sprite };
    Kind kind = Kind::Text;
    std::string text;    // Kind::Text
    int spriteIndex = 0; // Kind::Sprite
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Splits label text at inline sprite tags: <sprite index=0>, <sprite index="0">, <sprite index="0"/>
// and <sprite=0>. Anything else, malformed tags included, stays literal text.
std::vector<TextRun> ParseRichText(std::string_view text);
// The text with every sprite tag removed.
std::string StripSpriteTags(std::string_view text);

} // namespace Engine
