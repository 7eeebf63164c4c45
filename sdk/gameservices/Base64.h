#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Sdk::GameServices {

// Standard padded base64, the form saved-game data takes on the wire: from OpenSSL where the HTTP
// client is built (scripts/deps.sh server), from the browser's own in the browser build; elsewhere,
// where the network backend cannot start, both throw.
class Base64 {
public:
    static std::string Encode(std::span<const std::uint8_t> bytes);
    // Nothing for text that is not the one encoding of some bytes (wrong length, padding or
    // alphabet, spare bits set, blanks).
    static std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);
};

} // namespace Sdk::GameServices
