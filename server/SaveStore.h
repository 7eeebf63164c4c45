#pragma once

#include "server/Redis.h"
#include "server/RequestLimit.h"

#include <cstdint>
#include <optional>
#include <string>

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
class SaveStore {
public:
    explicit SaveStore(RedisPool& pool);

    std::optional<SavedGame> Read(const RequestLimit& budget, const std::string& playerId, const std::string& name);
    // expectedVersion is the version the device read (0: none). Atomic in Redis.
    CommitResult Commit(const RequestLimit& budget, const std::string& playerId, const std::string& name, std::int64_t expectedVersion,
                        std::int64_t playedTimeMs, const std::string& description, const std::string& data);

private:
    RedisPool& pool;
};

}  // namespace Gamed
