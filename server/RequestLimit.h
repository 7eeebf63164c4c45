#pragma once

#include "server/Redis.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Gamed {

// A caller's budget of requests per minute, counted by the first lines of the script that does the
// request's work (lua/RateLimit.lua), so it costs no round trip of its own. Counters live in the slot
// of the data they guard: gs:lb:{board}:rl:<player>, gs:rl:{player}, gs:dev:{device}:rl.
struct RequestLimit {
    std::string CounterKey;
    std::int64_t PerMinute = 0;

    static RequestLimit ForBoard(const std::string& board, const std::string& playerId, std::int64_t perMinute);
    static RequestLimit ForPlayer(const std::string& playerId, std::int64_t perMinute);
    static RequestLimit ForDevice(const std::string& deviceId, std::int64_t perMinute);

    // Runs a limited script: the counter goes first among the keys, window and limit among the arguments.
    RedisValue Eval(RedisConnection& connection, const RedisScript& script, std::vector<std::string_view> keys,
                    std::vector<std::string_view> args) const;
};

}  // namespace Gamed
