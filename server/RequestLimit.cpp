/*
 * Names the counters that limit requests, lays out the script calls that count against them, and
 * turns a refusal in the reply into an HttpError. A caller picks a limit with one of the For
 * functions, runs what Call returns and passes the reply to Check before using it.
 */
#include "server/RequestLimit.h"

#include "server/HttpError.h"
#include "server/RedisKeySlot.h"

namespace Gamed {

// Redis Cluster hashes only the part in braces, so this counter shares the slot of other keys
// tagged with the same board.
RequestLimit RequestLimit::ForBoard(std::string_view board, std::string_view playerId, std::int64_t perMinute) {
    return {RedisKey({"gs:lb:{", board, "}:rl:", playerId}), perMinute};
}

RequestLimit RequestLimit::ForPlayer(std::string_view playerId, std::int64_t perMinute) {
    return {RedisKey({"gs:rl:{", playerId, "}"}), perMinute};
}

RequestLimit RequestLimit::ForPlayerBoards(std::string_view playerId, std::int64_t perMinute) {
    return {RedisKey({"gs:rl:{", playerId, "}:lb"}), perMinute};
}

RequestLimit RequestLimit::ForDevice(std::string_view deviceId, std::string_view client, std::int64_t perMinute) {
    return {RedisKey({"gs:dev:{", deviceId, "}:rl:", client}), perMinute};
}

RequestLimit RequestLimit::ForDeviceFailures(std::string_view deviceId, std::string_view client,
                                             std::int64_t perMinute) {
    return {RedisKey({"gs:dev:{", deviceId, "}:fl:", client}), perMinute};
}

RequestLimit RequestLimit::ForNewAccounts(std::string_view client, std::int64_t perHour) {
    // The window is an hour here, so PerMinute holds a count per hour.
    return {RedisKey({"gs:new:{", client, "}"}), perHour, 3'600'000};
}

RequestLimit RequestLimit::ForAllNewAccounts(std::int64_t perMinute) { return {"gs:new:{all}", perMinute}; }

RedisCall RequestLimit::Call(const RedisScript& script, std::initializer_list<std::string_view> keys,
                             std::initializer_list<std::string_view> args, const SessionCheck* session) const {
    RedisCall call{&script, {}};
    call.Argv.reserve(7 + keys.size() + args.size());
    // Counts the keys only. Two keys, one argument and a session give "4", counter, two keys,
    // session key, window, limit, argument, field, generation: ten entries, the 7 + 2 + 1
    // reserved.
    call.Argv.push_back(std::to_string(keys.size() + (session ? 2 : 1)));
    call.Argv.push_back(CounterKey);
    for (auto key : keys) call.Argv.emplace_back(key);
    if (session) call.Argv.push_back(session->Key);
    call.Argv.push_back(std::to_string(WindowMs));
    call.Argv.push_back(std::to_string(PerMinute));
    for (auto arg : args) call.Argv.emplace_back(arg);
    if (session) {
        call.Argv.push_back(session->Field);
        call.Argv.push_back(std::to_string(session->Generation));
    }
    return call;
}

// Any other outcome passes through for the caller to interpret.
void RequestLimit::Check(const RedisValue& reply) {
    const std::string& outcome = reply.At(0).AsText();
    if (outcome == "revoked") throw HttpError(401, "token revoked");
    if (outcome == "limited") {
        // Milliseconds are rounded up, so 1 gives 1 second and 1001 gives 2; rounding down would
        // invite a retry too early.
        std::int64_t waitSeconds = (reply.At(1).AsInteger() + 999) / 1000;
        throw HttpError(429, "too many requests", {{"retryAfterSeconds", waitSeconds}});
    }
}

} // namespace Gamed
