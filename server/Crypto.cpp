/*
 * Computes digests, HMAC signatures, random bytes and hex text through OpenSSL, and throws
 * std::runtime_error when OpenSSL reports a failure. HmacSha256Key keys one context in its
 * constructor; Sign duplicates that context and works on the duplicate, which leaves the keyed one
 * ready for the next signature.
 */
#include "server/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace Gamed {

namespace {

std::string Digest(const EVP_MD* md, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1) throw std::runtime_error("digest failed");
    return std::string(reinterpret_cast<const char*>(out), length);
}

} // namespace

HmacSha256Key::HmacSha256Key(std::string_view key) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac) keyed = EVP_MAC_CTX_new(mac);
    // The context holds its own reference to the algorithm, so this one can go at once; freeing
    // null does nothing.
    EVP_MAC_free(mac);
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    if (!keyed || EVP_MAC_init(keyed, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params) != 1) {
        // A throwing constructor gets no destructor call, so the context is freed here.
        EVP_MAC_CTX_free(keyed);
        throw std::runtime_error("HMAC-SHA256 is not available");
    }
}

HmacSha256Key::~HmacSha256Key() { EVP_MAC_CTX_free(keyed); }

std::string HmacSha256Key::Sign(std::string_view data) const {
    EVP_MAC_CTX* context = EVP_MAC_CTX_dup(keyed);
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    // A failed step skips the later ones, and the duplicate is freed on either outcome before the
    // throw below.
    bool ok = context &&
              EVP_MAC_update(context, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1 &&
              EVP_MAC_final(context, out, &length, sizeof(out)) == 1;
    EVP_MAC_CTX_free(context);
    if (!ok) throw std::runtime_error("HMAC failed");
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string Crypto::Sha256(std::string_view data) { return Digest(EVP_sha256(), data); }

std::string Crypto::Sha1Hex(std::string_view data) { return Hex(Digest(EVP_sha1(), data)); }

std::string Crypto::RandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("no random bytes available");
    return bytes;
}

std::string Crypto::RandomHex(std::size_t byteCount) { return Hex(RandomBytes(byteCount)); }

bool Crypto::ConstantTimeEquals(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must match first;
    // a size mismatch returns early.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Crypto::Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so bytes from 0x80 up do not become negative indexes: 0xAF gives 'a' (10), then
    // 'f' (15).
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xF]);
    }
    return out;
}

} // namespace Gamed
