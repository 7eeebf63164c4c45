#pragma once

#include "server/Redis.h"
#include "server/RequestLimit.h"

#include <string>
#include <string_view>

namespace Gamed {

// Devices and the players they sign in as: gs:dev:{device} holds the player id and a salted
// SHA-256 of the device secret (never the secret itself).
// Sign-in is a script call and the reading of its reply, so callers can pipeline it.
class DeviceRegistry {
public:
    // The call that creates the device's player on its first sign-in; the secret goes in only as a salted hash.
    static RedisCall SignInCall(const RequestLimit& budget, std::string_view deviceId, std::string_view deviceSecret,
                                std::int64_t nowMs);
    // The device's player. Throws HttpError 401 for a wrong secret.
    static std::string SignInReply(const RedisValue& reply, std::string_view deviceSecret);
};

} // namespace Gamed
