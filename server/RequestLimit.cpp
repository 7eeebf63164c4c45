#include "server/RequestLimit.h"

#include "server/HttpError.h"

namespace Gamed {

namespace {

constexpr std::string_view WindowMs = "60000";

}  // namespace

RequestLimit RequestLimit::ForBoard(const std::string& board, const std::string& playerId, std::int64_t perMinute) {
    return {"gs:lb:{" + board + "}:rl:" + playerId, perMinute};
}

RequestLimit RequestLimit::ForPlayer(const std::string& playerId, std::int64_t perMinute) {
    return {"gs:rl:{" + playerId + "}", perMinute};
}

RequestLimit RequestLimit::ForDevice(const std::string& deviceId, std::int64_t perMinute) {
    return {"gs:dev:{" + deviceId + "}:rl", perMinute};
}

RedisValue RequestLimit::Eval(RedisConnection& connection, const RedisScript& script,
                              std::vector<std::string_view> keys, std::vector<std::string_view> args) const {
    std::string limit = std::to_string(PerMinute);
    keys.insert(keys.begin(), CounterKey);
    args.insert(args.begin(), {WindowMs, limit});
    RedisValue reply = connection.Eval(script, keys, args);
    if (reply.At(0).AsText() == "limited") {
        std::int64_t waitSeconds = (reply.At(1).AsInteger() + 999) / 1000;
        throw HttpError(429, "too many requests", {{"retryAfterSeconds", waitSeconds}});
    }
    return reply;
}

}  // namespace Gamed
