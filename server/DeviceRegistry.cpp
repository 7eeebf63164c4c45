#include "server/DeviceRegistry.h"

#include "server/Crypto.h"
#include "server/HttpError.h"
#include "server/LuaScripts.h"

namespace Gamed {

namespace {

const RedisScript& SignInScript() {
    static const RedisScript script(LuaScripts::SignInDevice);
    return script;
}

std::string SecretHash(const std::string& salt, const std::string& secret) {
    return Crypto::Hex(Crypto::Sha256(salt + secret));
}

}  // namespace

DeviceRegistry::DeviceRegistry(RedisPool& pool) : pool(pool) {}

std::string DeviceRegistry::SignIn(const RequestLimit& budget, const std::string& deviceId, const std::string& deviceSecret, std::int64_t nowMs) {
    std::string newPlayer = Crypto::RandomHex(16);
    std::string salt = Crypto::RandomHex(16);
    std::string hash = SecretHash(salt, deviceSecret);
    std::string created = std::to_string(nowMs);
    RedisValue stored = budget.Eval(*pool.Acquire(), SignInScript(), {"gs:dev:{" + deviceId + "}"},
                                    {newPlayer, salt, hash, created});
    const std::string& player = stored.At(1).AsText();
    if (!Crypto::ConstantTimeEquals(SecretHash(stored.At(2).AsText(), deviceSecret), stored.At(3).AsText()))
        throw HttpError(401, "wrong device secret");
    return player;
}

}  // namespace Gamed
