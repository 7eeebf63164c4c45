/*
 * Builds the Redis calls of a device sign-in and reads their replies; sending them is left to the
 * caller. LookupReply serves both the lookup and the creation, so the two scripts must answer in
 * the same layout. SecretMatches then checks the secret against the record read, and FailureCall
 * counts a mismatch.
 */
#include "server/DeviceRegistry.h"

#include "server/Crypto.h"
#include "server/LuaScripts.h"
#include "server/RedisKeySlot.h"

#include <limits>

namespace Gamed {

namespace {

// Creation and checking share this: changing the order or the encoding would make every stored
// hash stop matching.
std::string SecretHash(std::string_view salt, std::string_view secret) {
    std::string salted(salt);
    salted += secret;
    return Crypto::Hex(Crypto::Sha256(salted));
}

} // namespace

// The braces are a Redis Cluster hash tag: keys with the same device between them share a slot, so
// one script can use them together.
std::string DeviceRegistry::Key(std::string_view deviceId) { return RedisKey({"gs:dev:{", deviceId, "}"}); }

RedisCall DeviceRegistry::LookupCall(const RequestLimit& budget, const RequestLimit& failures,
                                     std::string_view deviceId, std::int64_t unscoredLifetimeSeconds) {
    return budget.Call(CachedScript<LuaScripts::SignInDevice>(), {Key(deviceId), failures.CounterKey},
                       {std::to_string(failures.PerMinute), std::to_string(unscoredLifetimeSeconds)});
}

std::optional<DeviceRecord> DeviceRegistry::LookupReply(const RedisValue& reply) {
    if (reply.At(0).AsText() == "none") return std::nullopt;
    // Reply fields 1 to 5 follow the member order of DeviceRecord.
    return DeviceRecord{reply.At(1).AsText(), reply.At(2).AsText(), reply.At(3).AsText(), reply.At(4).AsText() == "1",
                        reply.At(5).AsText() == "1"};
}

RedisCall DeviceRegistry::CreateCall(std::string_view deviceId, std::string_view deviceSecret, std::int64_t nowMs,
                                     std::int64_t unscoredLifetimeSeconds) {
    std::string salt = Crypto::RandomHex(16);
    // "1" is the number of keys; what follows the key are script arguments, whose order matters.
    return RedisCall{&CachedScript<LuaScripts::CreateDevice, /*durable=*/true>(),
                     {"1", Key(deviceId), Crypto::RandomHex(16), salt, SecretHash(salt, deviceSecret),
                      std::to_string(nowMs), std::to_string(unscoredLifetimeSeconds)}};
}

bool DeviceRegistry::SecretMatches(const DeviceRecord& record, std::string_view deviceSecret) {
    // The time taken does not reveal how much of the hash matched.
    return Crypto::ConstantTimeEquals(SecretHash(record.Salt, deviceSecret), record.Hash);
}

RedisCall DeviceRegistry::FailureCall(const RequestLimit& failures) {
    RequestLimit counting = failures;
    // A limit this high is never reached; the copy leaves the caller's own limit as it was.
    counting.PerMinute = std::numeric_limits<std::int64_t>::max() / 2;
    return counting.Call(CachedScript<LuaScripts::CountRequest>(), {}, {});
}

RedisCall DeviceRegistry::KeepCall(std::string_view deviceId) {
    return RedisCall{&CachedScript<LuaScripts::KeepAccount, /*durable=*/true>(), {"1", Key(deviceId)}};
}

} // namespace Gamed
