#pragma once

#include "server/Redis.h"
#include "server/RequestLimit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Gamed {

struct SavedGame {
    std::string Data;
    std::int64_t PlayedTimeMs = 0;
    std::int64_t Version = 0;
    std::int64_t ModifiedAtMs = 0;
    std::string Description;
};

struct CommitResult {
    bool Committed = false;
    // The stored copy after the call: the new one, or the longer-played one that was kept.
    SavedGame Current;
};

// Saved games in Redis, one hash per save, slotted by player: gs:save:{player}:<name>
// with fields version, played (ms), modified (ms since epoch), description and data (raw bytes);
// the player's request counter gs:rl:{player} shares the slot.
// Each operation is a script call and the reading of its reply, so callers can pipeline them.
class SaveStore {
public:
    // session: the player's record (PlayerRecord::Check), in the save's slot.
    static RedisCall ReadCall(const RequestLimit& budget, const SessionCheck& session, std::string_view playerId,
                              std::string_view name);
    static std::optional<SavedGame> ReadReply(const RedisValue& reply);
    // expectedVersion is the version the device read (0: none). Atomic in Redis.
    static RedisCall CommitCall(const RequestLimit& budget, const SessionCheck& session, std::string_view playerId,
                                std::string_view name, std::int64_t expectedVersion, std::int64_t playedTimeMs,
                                std::string_view description, std::string_view data);
    static CommitResult CommitReply(const RedisValue& reply);
};

} // namespace Gamed
