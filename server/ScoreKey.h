#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Gamed {

// Exact, order-preserving text form of a 64-bit score: sorted-set members compare byte-wise,
// so higher values come first and no value passes through a double.
class ScoreKey {
public:
    static constexpr std::size_t Width = 16;

    // 16 lowercase hex digits; a higher value gives a smaller key.
    static std::string Encode(std::int64_t value);
    // Inverse of Encode; throws on anything that is not 16 hex digits.
    static std::int64_t Decode(std::string_view key);

    // The value as an unsigned offset form (value + 2^63), split for 32-bit-safe arithmetic in scripts.
    static std::uint32_t OffsetHigh(std::int64_t value);
    static std::uint32_t OffsetLow(std::int64_t value);
};

} // namespace Gamed
