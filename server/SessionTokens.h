#pragma once

#include "server/Crypto.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Gamed {

struct Session {
    std::string PlayerId;
    std::string Name;
    std::int64_t ExpiresAtMs = 0;
};

class TokenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Signed, expiring session tokens: "v1.<payload>.<HMAC-SHA256>", both parts base64url.
// The secret stays inside this object; nothing here prints or returns it.
class SessionTokens {
public:
    SessionTokens(const std::string& secret, std::chrono::seconds lifetime);

    std::string Issue(const std::string& playerId, const std::string& name, std::int64_t nowMs) const;
    // Throws TokenError with the reason when the token is malformed, forged or expired.
    Session Verify(std::string_view token, std::int64_t nowMs) const;

    std::chrono::seconds Lifetime() const { return lifetime; }

private:
    std::string Sign(std::string_view signedPart) const;

    HmacSha256Key key;
    std::chrono::seconds lifetime;
};

} // namespace Gamed
