/*
 * Maps signed 64-bit scores to fixed-width hex text whose byte order is the reverse of numeric
 * order, and back again. Encode and Decode mirror each other's steps, and the two halves for
 * scripts come from the same offset form.
 */
#include "server/ScoreKey.h"

#include <stdexcept>

namespace Gamed {

namespace {

constexpr std::uint64_t SignBit = 0x8000000000000000ULL;
constexpr char Digits[] = "0123456789abcdef";

// Flipping the sign bit makes unsigned order match signed order: the lowest value becomes 0 and 0
// becomes 2^63.
std::uint64_t Offset(std::int64_t value) { return static_cast<std::uint64_t>(value) ^ SignBit; }

} // namespace

std::string ScoreKey::Encode(std::int64_t value) {
    // Inverting reverses the order: 0 gives 7fffffffffffffff, 1 gives 7ffffffffffffffe and -1
    // gives 8000000000000000.
    std::uint64_t descending = ~Offset(value);
    std::string key(Width, '0');
    // Fills from the right, lowest four bits first, so leading zeros stay and keys compare digit
    // by digit.
    for (std::size_t i = Width; i-- > 0;) {
        key[i] = Digits[descending & 0xF];
        descending >>= 4;
    }
    return key;
}

std::int64_t ScoreKey::Decode(std::string_view key) {
    // Characters after the first 16 are not looked at, so a longer text that begins with a key
    // decodes too.
    if (key.size() < Width) throw std::runtime_error("score key is too short");
    std::uint64_t descending = 0;
    for (std::size_t i = 0; i < Width; ++i) {
        char c = key[i];
        std::uint64_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint64_t>(c - 'a' + 10);
        else throw std::runtime_error("score key is not hexadecimal");
        descending = (descending << 4) | digit;
    }
    return static_cast<std::int64_t>(~descending ^ SignBit);
}

std::uint32_t ScoreKey::OffsetHigh(std::int64_t value) { return static_cast<std::uint32_t>(Offset(value) >> 32); }

std::uint32_t ScoreKey::OffsetLow(std::int64_t value) {
    return static_cast<std::uint32_t>(Offset(value) & 0xFFFFFFFFULL);
}

} // namespace Gamed
