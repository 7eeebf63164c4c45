/*
 * Turns a Session into a signed text token and back. Issue writes the fields as JSON, encodes them
 * behind the version prefix and appends a keyed signature over that whole text. Verify checks the
 * shape, then the signature, and decodes the payload only when the signature matches. Both use the
 * same Sign, and nothing is stored per token.
 */
#include "server/SessionTokens.h"

#include "server/Base64.h"
#include "server/Crypto.h"

#include <nlohmann/json.hpp>

namespace Gamed {

namespace {

constexpr std::string_view Prefix = "v1.";
constexpr std::size_t MaxTokenLength = 1024;

} // namespace

SessionTokens::SessionTokens(const std::string& secret, std::chrono::seconds lifetime)
    : key(secret), lifetime(lifetime) {}

std::string SessionTokens::Sign(std::string_view signedPart) const { return Base64::EncodeUrl(key.Sign(signedPart)); }

std::string SessionTokens::Issue(const Session& session, std::int64_t nowMs) const {
    nlohmann::json payload = {
        {"sub", session.PlayerId},
        {"name", session.Name},
        {"iat", nowMs},
        {"exp", nowMs + std::chrono::duration_cast<std::chrono::milliseconds>(lifetime).count()},
        {"gen", session.Generation},
    };
    // Optional claims are left out instead of written empty; Verify reads a missing one as the
    // default.
    if (!session.DeviceId.empty()) payload["dev"] = session.DeviceId;
    if (session.Unscored) payload["new"] = true;
    std::string signedPart = std::string(Prefix) + Base64::EncodeUrl(payload.dump());
    return signedPart + "." + Sign(signedPart);
}

Session SessionTokens::Verify(std::string_view token, std::int64_t nowMs) const {
    if (token.size() > MaxTokenLength || token.substr(0, Prefix.size()) != Prefix) throw TokenError("malformed token");
    // The last dot splits off the signature. In "v1.abc" that dot is at index 2, below the prefix
    // length of 3, so a token without a signature part is refused.
    std::size_t dot = token.rfind('.');
    if (dot < Prefix.size()) throw TokenError("malformed token");
    std::string_view signedPart = token.substr(0, dot);
    if (!Crypto::ConstantTimeEquals(Sign(signedPart), token.substr(dot + 1))) throw TokenError("bad token signature");

    auto payloadText = Base64::DecodeUrl(signedPart.substr(Prefix.size()));
    if (!payloadText) throw TokenError("malformed token");
    // The false turns parse exceptions off: bad JSON gives a discarded value, which is no object
    // and fails the next check.
    nlohmann::json payload = nlohmann::json::parse(*payloadText, nullptr, false);
    if (!payload.is_object() || !payload.contains("sub") || !payload["sub"].is_string() || !payload.contains("name") ||
        !payload["name"].is_string() || !payload.contains("exp") || !payload["exp"].is_number_integer())
        throw TokenError("malformed token");

    Session session;
    session.PlayerId = payload["sub"].get<std::string>();
    session.Name = payload["name"].get<std::string>();
    session.ExpiresAtMs = payload["exp"].get<std::int64_t>();
    // Tokens from before generations and devices were claimed stand for generation 0 and no device.
    if (auto gen = payload.find("gen"); gen != payload.end()) {
        if (!gen->is_number_integer()) throw TokenError("malformed token");
        session.Generation = gen->get<std::int64_t>();
    }
    if (auto dev = payload.find("dev"); dev != payload.end()) {
        if (!dev->is_string()) throw TokenError("malformed token");
        session.DeviceId = dev->get<std::string>();
    }
    auto unscored = payload.find("new");
    session.Unscored = unscored != payload.end() && *unscored == true;
    // The expiry moment itself counts as expired: with exp 5000, nowMs 4999 passes and 5000
    // throws.
    if (session.ExpiresAtMs <= nowMs) throw TokenError("token expired");
    return session;
}

} // namespace Gamed
