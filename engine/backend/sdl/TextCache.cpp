/*
 * Renders strings with SDL_ttf and keeps each result as a one-channel GL texture, found again by
 * text, font, pixel size and wrap width. On a miss, Get takes a face from Font, rasterises the
 * text, extracts its coverage and uploads it. Get stamps entries with the frame counter that
 * EndFrame advances, and EndFrame uses the stamps to delete textures long out of use. The GL
 * context must be current for uploads, evictions and the destructor.
 */
#include "engine/backend/sdl/TextCache.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <functional>
#include <stdexcept>

namespace Engine {

std::size_t TextCache::Hash::operator()(const KeyView& k) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    h ^= std::hash<std::string_view>{}(k.font) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= static_cast<std::size_t>(k.pixelSize) * 0x100000001b3ULL + static_cast<std::size_t>(k.wrapWidth);
    return h;
}

TextCache::TextCache(std::filesystem::path folder) : fontFolder(std::move(folder)) {
    if (TTF_Init() != 0) throw std::runtime_error(std::string("Cannot start text rendering: ") + TTF_GetError());
    textures.reserve(256);
}

TextCache::~TextCache() {
    for (auto& [key, texture] : textures) glDeleteTextures(1, &texture.id);
    // Fonts have to be closed before TTF_Quit shuts the library down. Entries are null where a
    // file could not be opened.
    for (auto& [key, font] : fonts)
        if (font) TTF_CloseFont(font);
    TTF_Quit();
}

TTF_Font* TextCache::Font(std::string_view font, int pixelSize) {
    // Bold faces for fonts that ask for them, the regular face for everything else.
    bool bold = font.find("Bold") != std::string_view::npos;
    // The font name is reduced to one of two faces before the lookup, so all names containing
    // "Bold" share one opened font per pixel size.
    auto key = std::make_pair(std::string(bold ? "Bold" : "Regular"), pixelSize);
    auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;
    std::filesystem::path file = fontFolder / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    TTF_Font* opened = TTF_OpenFont(file.string().c_str(), pixelSize);
    if (!opened && !fontWarned) {
        fontWarned = true;
        Log::Warning("Cannot open the font " + file.string() + ": " + TTF_GetError());
    }
    // A failed open is stored as null too, so a missing file is tried once per face and size and
    // not again for every text.
    fonts.emplace(key, opened);
    return opened;
}

// Returns null for empty text, a size of zero or less, a missing font or a failed render. The
// pointer leads into the cache, so it must not be kept past EndFrame, which may erase the entry.
const TextCache::Texture* TextCache::Get(std::string_view text, std::string_view font, int pixelSize, int wrapWidth) {
    if (text.empty() || pixelSize <= 0) return nullptr;
    auto found = textures.find(KeyView{text, font, pixelSize, wrapWidth});
    if (found != textures.end()) {
        found->second.lastUsed = frame;
        return &found->second;
    }
    TTF_Font* face = Font(font, pixelSize);
    if (!face) return nullptr;
    std::string utf8(text);
    // The wrap width parameter is unsigned, so a negative width is passed as 0; converted directly
    // it would become a huge one.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(face, utf8.c_str(), SDL_Color{255, 255, 255, 255},
                                                           static_cast<Uint32>(wrapWidth > 0 ? wrapWidth : 0));
    if (!rendered) return nullptr;
    // RGBA32 means the bytes lie in memory as R, G, B, A on any byte order, which is what lets the
    // loop below read alpha at byte 3 of each pixel.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!surface) return nullptr;
    ++renders;

    // White glyphs: only coverage matters, kept as a one-channel texture.
    scratch.resize(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // Rows start pitch bytes apart, which can be more than width * 4, while scratch is packed
        // tightly. In a surface 3 wide, pixel (2, 1) is read from byte 11 of row 1 and stored at
        // index 5.
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < surface->w; ++x) scratch[static_cast<std::size_t>(y * surface->w + x)] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(surface);

    Texture texture;
    texture.width = surface->w;
    texture.height = surface->h;
    texture.lastUsed = frame;
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // The packed rows have no padding. Under GL's default alignment of 4, a row 3 pixels wide
    // would be read as 4 bytes and the glyphs would come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, surface->w, surface->h, 0, GL_RED, GL_UNSIGNED_BYTE, scratch.data());
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps; without this
    // line the texture would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(surface);

    // The stored key owns copies of the strings, because the caller's views may end before the
    // entry does.
    auto [it, inserted] = textures.emplace(Key{std::string(text), std::string(font), pixelSize, wrapWidth}, texture);
    return &it->second;
}

void TextCache::EndFrame() {
    ++frame;
    // The sweep runs on every 120th frame only, so an entry can outlast EvictAfterFrames by up to
    // 119 frames.
    if (frame % 120 != 0) return;
    for (auto it = textures.begin(); it != textures.end();) {
        if (frame - it->second.lastUsed > EvictAfterFrames) {
            glDeleteTextures(1, &it->second.id);
            // erase returns the next iterator; advancing the erased one would be undefined.
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Engine
