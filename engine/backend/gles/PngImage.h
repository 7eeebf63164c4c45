#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Engine {

// An 8-bit RGB or RGBA picture, rows top first; written and read as PNG.
struct PngImage {
    int width = 0;
    int height = 0;
    int channels = 3; // 3 or 4
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* At(int x, int y) const {
        return pixels.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   static_cast<std::size_t>(channels);
    }

    // Throws std::runtime_error naming the file when it cannot be written.
    void Save(const std::filesystem::path& file) const;
    // Reads 8-bit RGB or RGBA, non-interlaced; anything else, or a damaged file, throws
    // std::runtime_error with the reason.
    static PngImage Load(const std::filesystem::path& file);
};

} // namespace Engine
