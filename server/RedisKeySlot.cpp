/*
 * Maps a key to its cluster slot by running CRC16 over the hash tag or the whole key, with a table
 * built at compile time.
 */
#include "server/RedisKeySlot.h"

#include <array>
#include <cstdint>

namespace Gamed {

namespace {

constexpr std::array<std::uint16_t, 256> Crc16Table = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        // Entry for one byte fed through eight shifts: byte 1 reaches 0x8000 after seven, and the
        // eighth gives 0x1021.
        std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[byte] = crc;
    }
    return table;
}();

std::uint16_t Crc16(std::string_view bytes) {
    std::uint16_t crc = 0;
    for (char c : bytes)
        crc = static_cast<std::uint16_t>((crc << 8) ^ Crc16Table[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]);
    return crc;
}

} // namespace

int RedisKeySlot(std::string_view key) {
    // "{a}{b}" hashes "a"; "{}x" has an empty first tag and is hashed whole.
    if (std::size_t open = key.find('{'); open != std::string_view::npos) {
        std::size_t close = key.find('}', open + 1);
        if (close != std::string_view::npos && close > open + 1) key = key.substr(open + 1, close - open - 1);
    }
    return Crc16(key) % RedisSlotCount;
}

std::string RedisKey(std::initializer_list<std::string_view> pieces) {
    std::string key;
    for (auto piece : pieces) key += piece;
    return key;
}

} // namespace Gamed
