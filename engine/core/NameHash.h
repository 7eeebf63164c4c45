#pragma once

#include <cstdint>
#include <string_view>

namespace Engine {

// 32-bit FNV-1a of a name's bytes: the same value in every build and on every platform (unlike
// std::hash), for whatever is derived from a name and must look alike everywhere, such as a seed.
constexpr std::uint32_t NameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace Engine
