#include "sdk/gameservices/Base64.h"

#include <climits>
#include <stdexcept>

#if BREV_HTTP_CLIENT
#include <openssl/evp.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include <cstdlib>

// Binary strings of at most 32 Ki characters at a time: String.fromCharCode takes its arguments on the stack.
// clang-format off
EM_JS(char*, brev_base64_encode, (const std::uint8_t* bytes, int size), {
    var binary = "";
    for (var at = 0; at < size; at += 32768)
        binary += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + at, bytes + Math.min(size, at + 32768)));
    var text = btoa(binary);
    var out = _malloc(text.length + 1);
    stringToUTF8(text, out, text.length + 1);
    return out;
});
// clang-format on

// The bytes in a buffer of malloc's, their count at `size`; 0 for text atob refuses.
// clang-format off
EM_JS(std::uint8_t*, brev_base64_decode, (const char* text, int* size), {
    var binary;
    try {
        binary = atob(UTF8ToString(text));
    } catch (e) {
        return 0;
    }
    var out = _malloc(binary.length + 1);
    for (var i = 0; i < binary.length; ++i) HEAPU8[out + i] = binary.charCodeAt(i);
    HEAP32[size >> 2] = binary.length;
    return out;
});
// clang-format on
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

#elif defined(__EMSCRIPTEN__)

std::string Base64::Encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > INT_MAX / 4 * 3) throw std::length_error("Too many bytes for one base64 text");
    char* encoded = brev_base64_encode(bytes.data(), static_cast<int>(bytes.size()));
    std::string text(encoded);
    std::free(encoded);
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64::Decode(std::string_view text) {
    // atob takes blanks and missing padding too: only the text this encoder writes for the bytes is taken.
    if (text.size() % 4 != 0 || text.size() > INT_MAX) return std::nullopt;
    int size = 0;
    std::uint8_t* decoded = brev_base64_decode(std::string(text).c_str(), &size);
    if (!decoded) return std::nullopt;
    std::vector<std::uint8_t> bytes(decoded, decoded + size);
    std::free(decoded);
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
