#pragma once

#include "server/Redis.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Gamed {

// The record a session's token generation is checked against, in the slot of the call's other keys:
// the player's own record (field "gen") or a board's copy of revocations (field: the player id).
struct SessionCheck {
    std::string Key;
    std::string Field;
    std::int64_t Generation = 0;
};

// A caller's budget of requests per minute, counted by the first lines of the script that does the
// request's work (lua/RateLimit.lua), so it costs no round trip of its own. Counters live in the slot
// of the data they guard: gs:lb:{board}:rl:<player>, gs:rl:{player}, gs:dev:{device}:rl:<client>. A
// player's count over all boards, gs:rl:{player}:lb, guards no data of its slot and is a call of its
// own, as are the counts of new accounts, gs:new:{<client>} per address and gs:new:{all} overall.
struct RequestLimit {
    std::string CounterKey;
    std::int64_t PerMinute = 0; // per window
    std::int64_t WindowMs = 60'000;

    static RequestLimit ForBoard(std::string_view board, std::string_view playerId, std::int64_t perMinute);
    static RequestLimit ForPlayer(std::string_view playerId, std::int64_t perMinute);
    static RequestLimit ForPlayerBoards(std::string_view playerId, std::int64_t perMinute);
    // Sign-ins of one device from one client, and the wrong secrets among them.
    static RequestLimit ForDevice(std::string_view deviceId, std::string_view client, std::int64_t perMinute);
    static RequestLimit ForDeviceFailures(std::string_view deviceId, std::string_view client, std::int64_t perMinute);
    static RequestLimit ForNewAccounts(std::string_view client, std::int64_t perHour);
    static RequestLimit ForAllNewAccounts(std::int64_t perMinute);

    // A limited script call: the counter goes first among the keys, window and limit among the arguments.
    // A session's check goes last: its record after the keys, its field and generation after the arguments.
    RedisCall Call(const RedisScript& script, std::initializer_list<std::string_view> keys,
                   std::initializer_list<std::string_view> args, const SessionCheck* session = nullptr) const;
    // Throws HttpError 429, with the wait, when the reply of a limited script says the budget is spent,
    // and 401 when it says the session's token was revoked.
    static void Check(const RedisValue& reply);
};

} // namespace Gamed
