#pragma once

#include "server/Redis.h"
#include "server/RequestLimit.h"

#include <string>

namespace Gamed {

// Devices and the players they sign in as: gs:dev:{device} holds the player id and a salted
// SHA-256 of the device secret (never the secret itself).
class DeviceRegistry {
public:
    explicit DeviceRegistry(RedisPool& pool);

    // The device's player, created on its first sign-in. Throws HttpError 401 for a wrong secret.
    std::string SignIn(const RequestLimit& budget, const std::string& deviceId, const std::string& deviceSecret, std::int64_t nowMs);

private:
    RedisPool& pool;
};

}  // namespace Gamed
