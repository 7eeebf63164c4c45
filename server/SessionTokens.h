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
    // The player's token generation when this was issued: raising it in Redis revokes the token.
    std::int64_t Generation = 0;
    // The device that signed in; a refresh must prove it. Empty in tokens from before devices were named.
    std::string DeviceId;
    // Issued to an account that has not scored yet (it expires unless it scores).
    bool Unscored = false;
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

    // session's expiry is ignored: the token lasts Lifetime from nowMs.
    std::string Issue(const Session& session, std::int64_t nowMs) const;
    std::string Issue(const std::string& playerId, const std::string& name, std::int64_t nowMs) const {
        Session session;
        session.PlayerId = playerId;
        session.Name = name;
        return Issue(session, nowMs);
    }
    // Throws TokenError with the reason when the token is malformed, forged or expired.
    Session Verify(std::string_view token, std::int64_t nowMs) const;

    std::chrono::seconds Lifetime() const { return lifetime; }

private:
    std::string Sign(std::string_view signedPart) const;

    HmacSha256Key key;
    std::chrono::seconds lifetime;
};

} // namespace Gamed
