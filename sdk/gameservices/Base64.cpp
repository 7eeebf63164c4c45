#include "sdk/gameservices/Base64.h"

#include <climits>
#include <stdexcept>

#if BREV_HTTP_CLIENT
#include <openssl/evp.h>
#endif

namespace Sdk::GameServices {

#if BREV_HTTP_CLIENT

std::string Base64::Encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > INT_MAX / 4 * 3) throw std::length_error("Too many bytes for one base64 text");
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0'); // EVP_EncodeBlock ends it with a NUL
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64::Decode(std::string_view text) {
    if (text.size() % 4 != 0 || text.size() > INT_MAX) return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    // OpenSSL counts the padding as zero bytes, skips blanks around the text and lets spare bits
    // pass: only the text this encoder writes for the bytes is taken.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    bytes.resize(static_cast<std::size_t>(length) - std::min(padding, static_cast<std::size_t>(length)));
    if (Encode(bytes) != text) return std::nullopt;
    return bytes;
}

#else

std::string Base64::Encode(std::span<const std::uint8_t>) {
    throw std::logic_error("This build has no OpenSSL for base64 (scripts/deps.sh server)");
}

std::optional<std::vector<std::uint8_t>> Base64::Decode(std::string_view) {
    throw std::logic_error("This build has no OpenSSL for base64 (scripts/deps.sh server)");
}

#endif

} // namespace Sdk::GameServices
