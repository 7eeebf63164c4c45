/*
 * Chooses how a sprite is drawn from words found in its name. ForName tries its word groups from
 * top to bottom and returns at the first match, so moving a group can change the look of names
 * that fit several. A name that fits none, the empty one included, becomes a rounded rectangle.
 */
#include "engine/backend/sdl/SpriteLook.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace Engine {

namespace {

bool Has(std::string_view name, std::string_view word) {
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative for UTF-8 bytes, hence the cast to unsigned char.
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    auto it = std::search(name.begin(), name.end(), word.begin(), word.end(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    return it != name.end();
}

bool HasAny(std::string_view name, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return Has(name, w); });
}

// The look keeps a view and no copy, so the glyph must outlive it; the string literals passed by
// ForName do.
SpriteLook Glyph(std::string_view glyph) { return {SpriteLook::Shape::Glyph, glyph, 0}; }

} // namespace

SpriteLook SpriteLook::ForName(std::string_view name) {
    // Order matters: "SoundOff" is an off-switch before it is a sound.
    if (HasAny(name, {"close", "cross", "cancel"})) return Glyph("\u2715");
    if (HasAny(name, {"soundoff", "sound_off", "mute", "musicoff"})) return Glyph("\u266B\u0338");
    if (HasAny(name, {"sound", "music", "audio"})) return Glyph("\u266B");
    if (HasAny(name, {"option", "setting", "gear", "cog"})) return Glyph("\u2699");
    if (HasAny(name, {"language", "globe", "flag"})) return Glyph("\u2691");
    if (HasAny(name, {"player", "people", "user", "person"})) return Glyph("\u263A");
    // Words match anywhere in a name, so "PlayerIcon" has to be caught by the group above before
    // "play" is tried here.
    if (HasAny(name, {"ads", "adicon", "ad_", "video", "watch", "tv", "play"})) return Glyph("\u25B6");
    if (HasAny(name, {"trophy", "leader", "crown", "rank"})) return Glyph("\u265B");
    if (HasAny(name, {"star"})) return Glyph("\u2605");
    if (HasAny(name, {"check", "ok", "tick"})) return Glyph("\u2714");
    if (HasAny(name, {"retry", "refresh", "reload"})) return Glyph("\u21BB");
    if (HasAny(name, {"circle", "round", "dot", "glow", "spinner"})) return {Shape::Ellipse, {}, 0};
    // Tried before the panel group, so "ProgressBarFill" is drawn flat although it also contains
    // "bar".
    if (HasAny(name, {"pixel", "white", "fill", "solid", "screen", "fade", "overlay"})) return {Shape::Flat, {}, 0};
    if (HasAny(name, {"panel", "window", "bar", "background", "frame"})) return {Shape::RoundedRect, {}, 0.08f};
    return {Shape::RoundedRect, {}, 0.25f};
}

} // namespace Engine
