#pragma once

#include "server/Redis.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Gamed {

// A caller's budget of requests per minute, counted by the first lines of the script that does the
// request's work (lua/RateLimit.lua), so it costs no round trip of its own. Counters live in the slot
// of the data they guard: gs:lb:{board}:rl:<player>, gs:rl:{player}, gs:dev:{device}:rl. A player's
// count over all boards, gs:rl:{player}:lb, guards no data of its slot and is a call of its own.
struct RequestLimit {
    std::string CounterKey;
    std::int64_t PerMinute = 0;

    static RequestLimit ForBoard(std::string_view board, std::string_view playerId, std::int64_t perMinute);
    static RequestLimit ForPlayer(std::string_view playerId, std::int64_t perMinute);
    static RequestLimit ForPlayerBoards(std::string_view playerId, std::int64_t perMinute);
    static RequestLimit ForDevice(std::string_view deviceId, std::int64_t perMinute);

    // A limited script call: the counter goes first among the keys, window and limit among the arguments.
    RedisCall Call(const RedisScript& script, std::initializer_list<std::string_view> keys,
                   std::initializer_list<std::string_view> args) const;
    // Throws HttpError 429, with the wait, when the reply of a limited script says the budget is spent.
    static void Check(const RedisValue& reply);
};

} // namespace Gamed
