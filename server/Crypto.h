#pragma once

#include <string>
#include <string_view>

struct evp_mac_ctx_st;

namespace Gamed {

// An HMAC-SHA256 key prepared once; each signature starts from a copy of the keyed state.
class HmacSha256Key {
public:
    explicit HmacSha256Key(std::string_view key);
    ~HmacSha256Key();
    HmacSha256Key(const HmacSha256Key&) = delete;
    HmacSha256Key& operator=(const HmacSha256Key&) = delete;

    // Safe from several threads at once: the keyed state is only read.
    std::string Sign(std::string_view data) const;

private:
    evp_mac_ctx_st* keyed = nullptr;
};

// The few primitives the service needs, over OpenSSL; digests are raw bytes.
class Crypto {
public:
    static std::string Sha256(std::string_view data);
    static std::string Sha1Hex(std::string_view data);
    static std::string RandomBytes(std::size_t count);
    static std::string RandomHex(std::size_t byteCount);
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);
    static std::string Hex(std::string_view bytes);
};

} // namespace Gamed
