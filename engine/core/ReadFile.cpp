/*
 * Reads a file chunk by chunk until a short read, then tells the end of the file from an error.
 */
#include "engine/core/ReadFile.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace Engine {

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) return std::nullopt;
    std::string bytes;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // Only a hint: the loop reads to the end whatever this size says.
    if (!error) bytes.reserve(static_cast<std::size_t>(size));
    char chunk[16384];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, in.get());
        bytes.append(chunk, got);
        // A file of exactly 16384 bytes takes a second read, which returns 0 and ends the loop.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(in.get())) throw std::runtime_error("cannot read " + file.string());
    return bytes;
}

} // namespace Engine
