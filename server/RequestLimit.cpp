/*
 * Builds the Redis counter key for a request budget and puts that counter, the window and the
 * limit in front of a script's own keys and arguments. Callers pick a key with one of the For
 * functions, send what Call returns, and pass the reply to Check before reading it as a result.
 */
#include "server/RequestLimit.h"

#include "server/HttpError.h"
#include "server/RedisKeySlot.h"

namespace Gamed {

namespace {

constexpr std::string_view WindowMs = "60000";

} // namespace

RequestLimit RequestLimit::ForBoard(std::string_view board, std::string_view playerId, std::int64_t perMinute) {
    // Redis Cluster hashes just the text inside the braces, so keys with the same braced part
    // share a slot and one script can use them together.
    return {RedisKey({"gs:lb:{", board, "}:rl:", playerId}), perMinute};
}

RequestLimit RequestLimit::ForPlayer(std::string_view playerId, std::int64_t perMinute) {
    return {RedisKey({"gs:rl:{", playerId, "}"}), perMinute};
}

RequestLimit RequestLimit::ForPlayerBoards(std::string_view playerId, std::int64_t perMinute) {
    return {RedisKey({"gs:rl:{", playerId, "}:lb"}), perMinute};
}

RequestLimit RequestLimit::ForDevice(std::string_view deviceId, std::int64_t perMinute) {
    return {RedisKey({"gs:dev:{", deviceId, "}:rl"}), perMinute};
}

RedisCall RequestLimit::Call(const RedisScript& script, std::initializer_list<std::string_view> keys,
                             std::initializer_list<std::string_view> args) const {
    RedisCall call{&script, {}};
    call.Argv.reserve(4 + keys.size() + args.size());
    // The script's key count includes the counter, so one key of its own is sent as "2".
    call.Argv.push_back(std::to_string(keys.size() + 1));
    call.Argv.push_back(CounterKey);
    for (auto key : keys) call.Argv.emplace_back(key);
    call.Argv.emplace_back(WindowMs);
    call.Argv.push_back(std::to_string(PerMinute));
    for (auto arg : args) call.Argv.emplace_back(arg);
    return call;
}

void RequestLimit::Check(const RedisValue& reply) {
    if (reply.At(0).AsText() == "limited") {
        // Rounds up so that a client never retries early: 1 ms gives 1 s, 1000 ms gives 1 s, 1001
        // ms gives 2 s.
        std::int64_t waitSeconds = (reply.At(1).AsInteger() + 999) / 1000;
        throw HttpError(429, "too many requests", {{"retryAfterSeconds", waitSeconds}});
    }
}

} // namespace Gamed
