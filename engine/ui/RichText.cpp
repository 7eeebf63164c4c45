/*
 * Cuts label text into runs in one pass from left to right. ParseRichText gathers plain characters
 * in a pending string; at each opening bracket MatchSpriteTag tries to read a whole tag, and on
 * success the pending text is flushed ahead of the sprite run. The matching helpers advance their
 * own position, so a failed attempt leaves the parser where it was.
 */
#include "engine/ui/RichText.h"

#include <cctype>
#include <optional>

namespace Engine {

namespace {

struct Tag {
    std::size_t length;
    int index;
};

void SkipSpaces(std::string_view s, std::size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

// Moves i only on a match. It needs i to be at most s.size(), because substr throws beyond that;
// at the very end a non-empty word simply fails.
bool Consume(std::string_view s, std::size_t& i, std::string_view word) {
    if (s.substr(i, word.size()) != word) return false;
    i += word.size();
    return true;
}

std::optional<int> ReadIndex(std::string_view s, std::size_t& i) {
    bool quoted = i < s.size() && s[i] == '"';
    if (quoted) ++i;
    std::size_t start = i;
    long value = 0;
    // Six digits at most keep the value within 999999. A seventh stays unread where the closing
    // quote or bracket is expected, so the tag fails and remains literal text.
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 6)
        value = value * 10 + (s[i++] - '0');
    if (i == start) return std::nullopt;
    if (quoted && !Consume(s, i, "\"")) return std::nullopt;
    return static_cast<int>(value);
}

// A sprite tag at `at`, or none.
std::optional<Tag> MatchSpriteTag(std::string_view s, std::size_t at) {
    std::size_t i = at;
    if (!Consume(s, i, "<sprite")) return std::nullopt;
    std::optional<int> index;
    if (Consume(s, i, "=")) {
        index = ReadIndex(s, i);
    } else {
        // Without an equals sign a space or tab must follow, so a longer word that begins with
        // "sprite" is not taken for the tag.
        if (i >= s.size() || (s[i] != ' ' && s[i] != '\t')) return std::nullopt;
        SkipSpaces(s, i);
        if (!Consume(s, i, "index")) return std::nullopt;
        SkipSpaces(s, i);
        if (!Consume(s, i, "=")) return std::nullopt;
        SkipSpaces(s, i);
        index = ReadIndex(s, i);
    }
    if (!index) return std::nullopt;
    SkipSpaces(s, i);
    Consume(s, i, "/");
    if (!Consume(s, i, ">")) return std::nullopt;
    return Tag{i - at, *index};
}

} // namespace

std::vector<TextRun> ParseRichText(std::string_view text) {
    std::vector<TextRun> runs;
    std::string pending;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            if (auto tag = MatchSpriteTag(text, i)) {
                if (!pending.empty()) runs.push_back({TextRun::Kind::Text, std::move(pending), 0});
                // A moved-from string has an unspecified value, so it is emptied before it gathers
                // the next run.
                pending.clear();
                runs.push_back({TextRun::Kind::Sprite, {}, tag->index});
                i += tag->length;
                continue;
            }
        }
        pending += text[i++];
    }
    if (!pending.empty()) runs.push_back({TextRun::Kind::Text, std::move(pending), 0});
    return runs;
}

std::string StripSpriteTags(std::string_view text) {
    std::string out;
    for (auto& run : ParseRichText(text))
        if (run.kind == TextRun::Kind::Text) out += run.text;
    return out;
}

} // namespace Engine
