/*
 * Builds a random identifier from two 64-bit draws and writes it as 32 lowercase hexadecimal
 * digits without dashes. Each thread seeds its own generator once, so threads share no generator
 * state.
 */
#include "game/components/Entity.h"

#include <cstdint>
#include <random>

namespace Assets::Scripts::Components {

std::string Entity::NewId() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t high = engine();
    std::uint64_t low = engine();
    // Version 4, variant 1: a random identifier in the usual layout.
    high = (high & ~std::uint64_t{0xF000}) | std::uint64_t{0x4000};
    low = (low & ~(std::uint64_t{0x3} << 62)) | (std::uint64_t{0x2} << 62);
    static constexpr char hex[] = "0123456789abcdef";
    std::string id(32, '0');
    for (int i = 0; i < 16; ++i) {
        // The shift runs from 60 down to 0, so the highest four bits come first.
        id[static_cast<std::size_t>(i)] = hex[(high >> (60 - 4 * i)) & 0xF];
        id[static_cast<std::size_t>(16 + i)] = hex[(low >> (60 - 4 * i)) & 0xF];
    }
    return id;
}

} // namespace Assets::Scripts::Components
