#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Gamed {

// Standard (padded) and URL-safe (unpadded) base64; decoders reject anything malformed.
class Base64 {
public:
    static std::string Encode(std::string_view bytes);
    static std::optional<std::string> Decode(std::string_view text);
    static std::string EncodeUrl(std::string_view bytes);
    static std::optional<std::string> DecodeUrl(std::string_view text);
};

} // namespace Gamed
