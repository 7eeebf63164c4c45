#pragma once

#include "server/Redis.h"
#include "server/RequestLimit.h"
#include "server/ServerConfig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Gamed {

struct SubmitResult {
    std::int64_t Best = 0;
    bool Improved = false;
    bool Replayed = false;
};

struct BoardEntry {
    std::string PlayerId;
    std::string Name;
    std::int64_t Rank = 0;
    std::int64_t Value = 0;
};

struct BoardPage {
    std::int64_t Count = 0;
    std::optional<BoardEntry> Player;
    std::vector<BoardEntry> Entries;
};

// Boards in Redis, every key of one board in one cluster slot ("{board}" hash tag):
//   gs:lb:{B}:z    sorted set, all scores 0, members ScoreKey(value) + 16-hex sequence + player id
//   gs:lb:{B}:m    hash player -> member      gs:lb:{B}:n  hash player -> display name
//   gs:lb:{B}:b    hash player -> plausibility bucket "milliAds:lastMs"
//   gs:lb:{B}:seq  counter of entries made, the "first reached" order of ties
//   gs:lb:{B}:sub:<player>:<submission>  answer to a submission, expiring
//   gs:lb:{B}:rl:<player>  request counter
class LeaderboardStore {
public:
    LeaderboardStore(RedisPool& pool, const ServerConfig& config);

    // Throws HttpError 400 for an implausible rise and 409 for a submission id reused with another value.
    SubmitResult Submit(const RequestLimit& budget, const std::string& board, const BoardLimits& limits,
                        const std::string& playerId,
                        const std::string& name, std::int64_t value, const std::string& submissionId);
    // Rows centred on the player (from the top when the player has no entry), or the top rows.
    BoardPage Page(const RequestLimit& budget, const std::string& board, const std::string& playerId, int rows, bool fromTop);

private:
    RedisPool& pool;
    const ServerConfig& config;
};

}  // namespace Gamed
