#pragma once

#include <string>
#include <string_view>

namespace Gamed {

// The few primitives the service needs, over OpenSSL; digests are raw bytes.
class Crypto {
public:
    static std::string Sha256(std::string_view data);
    static std::string HmacSha256(std::string_view key, std::string_view data);
    static std::string Sha1Hex(std::string_view data);
    static std::string RandomBytes(std::size_t count);
    static std::string RandomHex(std::size_t byteCount);
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);
    static std::string Hex(std::string_view bytes);
};

}  // namespace Gamed
