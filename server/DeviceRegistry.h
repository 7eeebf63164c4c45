#pragma once

#include "server/Redis.h"
#include "server/RequestLimit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Gamed {

struct DeviceRecord {
    std::string PlayerId;
    std::string Salt;
    std::string Hash;
    bool Banned = false;
    // Made by a sign-in, and not yet scored nor saved: it expires (see CreateCall).
    bool Unscored = false;
};

// Devices and the players they sign in as: gs:dev:{device} holds the player id and a salted SHA-256
// of the device secret (never the secret itself), "banned" once an operator banned it, and "unscored"
// until its player scores or saves. Beside it, per client address: gs:dev:{device}:rl:<client> counts
// sign-ins and gs:dev:{device}:fl:<client> wrong secrets.
// A sign-in is a few script calls (look up; create when new; count a wrong secret), each with the
// reading of its reply, so callers can pipeline them.
class DeviceRegistry {
public:
    // The device's record; refused (RequestLimit::Check) when its client spent its sign-ins or failed too often.
    // Looking an unscored device up gives it unscoredLifetimeSeconds again.
    static RedisCall LookupCall(const RequestLimit& budget, const RequestLimit& failures, std::string_view deviceId,
                                std::int64_t unscoredLifetimeSeconds);
    // Nothing for an unknown device.
    static std::optional<DeviceRecord> LookupReply(const RedisValue& reply);
    // Makes the device's player, unscored for unscoredLifetimeSeconds, unless someone made it meanwhile;
    // the reply is read by LookupReply. The secret goes in only as a salted hash.
    static RedisCall CreateCall(std::string_view deviceId, std::string_view deviceSecret, std::int64_t nowMs,
                                std::int64_t unscoredLifetimeSeconds);
    static bool SecretMatches(const DeviceRecord& record, std::string_view deviceSecret);
    // Counts one wrong secret against the device and client; the call is never refused itself.
    static RedisCall FailureCall(const RequestLimit& failures);
    // The device of a player that scored or saved stays.
    static RedisCall KeepCall(std::string_view deviceId);
    static std::string Key(std::string_view deviceId);
};

} // namespace Gamed
