/*
 * Signs a device in with one script call, split into building the call and reading its reply. The
 * secret is hashed again with the salt from the reply, so the check does not depend on the salt
 * proposed in the call.
 */
#include "server/DeviceRegistry.h"

#include "server/Crypto.h"
#include "server/HttpError.h"
#include "server/LuaScripts.h"
#include "server/RedisKeySlot.h"

namespace Gamed {

namespace {

std::string SecretHash(std::string_view salt, std::string_view secret) {
    std::string salted(salt);
    salted += secret;
    return Crypto::Hex(Crypto::Sha256(salted));
}

} // namespace

RedisCall DeviceRegistry::SignInCall(const RequestLimit& budget, std::string_view deviceId,
                                     std::string_view deviceSecret, std::int64_t nowMs) {
    // Both values are drawn on each sign-in, before it is known whether the device exists; 16
    // bytes make 32 hex digits.
    std::string newPlayer = Crypto::RandomHex(16);
    std::string salt = Crypto::RandomHex(16);
    return budget.Call(CachedScript<LuaScripts::SignInDevice, /*durable=*/true>(),
                       {RedisKey({"gs:dev:{", deviceId, "}"})},
                       {newPlayer, salt, SecretHash(salt, deviceSecret), std::to_string(nowMs)});
}

std::string DeviceRegistry::SignInReply(const RedisValue& reply, std::string_view deviceSecret) {
    const std::string& player = reply.At(1).AsText();
    if (!Crypto::ConstantTimeEquals(SecretHash(reply.At(2).AsText(), deviceSecret), reply.At(3).AsText()))
        throw HttpError(401, "wrong device secret");
    return player;
}

} // namespace Gamed
