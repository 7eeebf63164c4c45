#pragma once

#include "server/Redis.h"
#include "server/RequestLimit.h"
#include "server/ServerConfig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
//   gs:lb:{B}:f    hash player -> rise history flags "refusedRises:lastRefusedMs"
//   gs:lb:{B}:seq  counter of entries made, the "first reached" order of ties
//   gs:lb:{B}:rl:<player>  request counter
//   gs:lb:{B}:rv   hash player -> token generation of revoked players (PlayerRecord)
// and, in the player's slot, the first answer to each submission, expiring:
//   gs:sub:{P}:<board>:<submission>
// So a board's slot holds a few keys whatever its traffic, and migrates between cluster nodes in
// moments. A submission is asked for its answer first (a copy goes no further), then applied to the
// board, then its answer told; copies that meet in between are applied twice, which changes nothing
// the second time, and the first answer told is every copy's answer.
// A board served only through "*" expires wildcardBoardTtlSeconds after its last score, so boards
// made up by clients do not stay for ever.
// Each operation is a script call and the reading of its reply, so callers can pipeline them.
class LeaderboardStore {
public:
    explicit LeaderboardStore(const ServerConfig& config);

    // session: the board's revocations (PlayerRecord::BoardCheck).
    RedisCall SubmitCall(const RequestLimit& budget, const SessionCheck& session, std::string_view board,
                         const BoardLimits& limits, std::string_view playerId, std::string_view name,
                         std::int64_t value) const;
    // Whether the submission has an answer already (SubmitReply reads it; 'none' when not).
    // session: the player's record (PlayerRecord::Check), in the answer's slot.
    static RedisCall AskAnswerCall(const SessionCheck& session, std::string_view board, std::string_view playerId,
                                   std::string_view submissionId);
    static bool Implausible(const RedisValue& boardReply);
    // Keeps the board's reply as the submission's answer, unless a copy's came first; SubmitReply reads it.
    RedisCall RememberAnswerCall(const SessionCheck& session, std::string_view board, std::string_view playerId,
                                 std::string_view submissionId, const RedisValue& boardReply) const;
    // The answer from a remembered record; throws HttpError 409 for a submission id reused with another value.
    static SubmitResult SubmitReply(const RedisValue& reply, std::int64_t value);
    // Whether the board's reply is of the player's first entry on it.
    static bool FirstEntry(const RedisValue& reply);
    // Rows centred on the player (from the top when the player has no entry), or the top rows.
    static RedisCall PageCall(const RequestLimit& budget, const SessionCheck& session, std::string_view board,
                              std::string_view playerId, int rows, bool fromTop);
    static BoardPage PageReply(const RedisValue& reply, std::string_view playerId);

private:
    const ServerConfig& config;
};

} // namespace Gamed
