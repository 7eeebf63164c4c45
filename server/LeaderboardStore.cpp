/*
 * Builds the script calls that submit scores and read pages of a board, and turns their replies
 * into plain results; it sends nothing itself. For a submission the caller runs AskAnswerCall,
 * then SubmitCall, then RememberAnswerCall, whose input is the board's reply. SubmitReply reads
 * the remembered record, while PageCall and PageReply form a pair of their own. Keys and arguments
 * are positional, so a change of order here must be matched in the script.
 */
#include "server/LeaderboardStore.h"

#include "server/HttpError.h"
#include "server/LuaScripts.h"
#include "server/RedisKeySlot.h"
#include "server/ScoreKey.h"

#include <charconv>

namespace Gamed {

namespace {

// The braces are the cluster's hash tag: only the text within them picks the slot, so "z" and "m"
// of one board land together, as a script with several keys needs.
std::string Key(std::string_view board, std::string_view suffix) { return RedisKey({"gs:lb:{", board, "}:", suffix}); }

// Here the player is the hash tag, not the board, so the answer shares a slot with the player's
// record that is passed beside it.
std::string AnswerKey(std::string_view board, std::string_view playerId, std::string_view submissionId) {
    return RedisKey({"gs:sub:{", playerId, "}:", board, ":", submissionId});
}

// Member layout: 16 hex of the score key, 16 hex of the sequence, then the player id.
constexpr std::size_t PlayerOffset = 2 * ScoreKey::Width;

// The whole text must be one number: empty text, "12x" and a value beyond 64 bits throw instead of
// giving a partial result.
std::int64_t ParseInteger(std::string_view text) {
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) throw RedisError("malformed stored value");
    return n;
}

// What the board made of one submission: the value sent, whether it entered the board, and the
// player's best after it.
struct Record {
    std::int64_t Value;
    bool Entered;
    std::int64_t Best;
};

// Splits "value|entered|key": "1500|1|" followed by a score key gives Value 1500, Entered true and
// Best decoded from the key. Anything but a 1 after the first bar reads as not entered, and a
// missing bar throws.
Record ParseRecord(const std::string& text) {
    std::size_t first = text.find('|');
    std::size_t second = text.find('|', first + 1);
    if (first == std::string::npos || second == std::string::npos) throw RedisError("malformed submission record");
    return Record{ParseInteger(std::string_view(text).substr(0, first)), text[first + 1] == '1',
                  ScoreKey::Decode(std::string_view(text).substr(second + 1))};
}

} // namespace

LeaderboardStore::LeaderboardStore(const ServerConfig& config) : config(config) {}

RedisCall LeaderboardStore::SubmitCall(const RequestLimit& budget, const SessionCheck& session, std::string_view board,
                                       const BoardLimits& limits, std::string_view playerId, std::string_view name,
                                       std::int64_t value) const {
    // The value goes as sort key, high and low parts and decimal text, since numbers in Redis
    // scripts are doubles, exact for whole numbers only up to 2^53. Two zeros switch things off:
    // points per ad when the board does not limit rises, and the lifetime when the board is not a
    // wildcard one.
    std::string key = ScoreKey::Encode(value), high = std::to_string(ScoreKey::OffsetHigh(value)),
                low = std::to_string(ScoreKey::OffsetLow(value)), decimal = std::to_string(value),
                pointsPerAd = std::to_string(limits.LimitRise ? limits.PointsPerAd : 0),
                adsPerMinute = std::to_string(limits.AdsPerMinute), burstAds = std::to_string(limits.BurstAds),
                boardTtl = std::to_string(config.IsWildcard(board) ? config.WildcardBoardLifetimeSeconds : 0);
    return budget.Call(
        CachedScript<LuaScripts::SubmitScore, /*durable=*/true>(),
        {Key(board, "z"), Key(board, "m"), Key(board, "n"), Key(board, "b"), Key(board, "seq"), Key(board, "f")},
        {playerId, name, key, high, low, decimal, pointsPerAd, adsPerMinute, burstAds, boardTtl}, &session);
}

RedisCall LeaderboardStore::AskAnswerCall(const SessionCheck& session, std::string_view board,
                                          std::string_view playerId, std::string_view submissionId) {
    // The same script as RememberAnswerCall, with two arguments after the keys instead of four: no
    // answer and no lifetime. The leading "2" is the number of keys.
    return RedisCall{&CachedScript<LuaScripts::RememberAnswer>(),
                     {"2", AnswerKey(board, playerId, submissionId), session.Key, session.Field,
                      std::to_string(session.Generation)}};
}

RedisCall LeaderboardStore::RememberAnswerCall(const SessionCheck& session, std::string_view board,
                                               std::string_view playerId, std::string_view submissionId,
                                               const RedisValue& boardReply) const {
    // Element 1 of the board's reply is stored as it came, in the form ParseRecord reads back
    // later. The answer and its lifetime stand before the session's field and generation.
    return RedisCall{&CachedScript<LuaScripts::RememberAnswer>(),
                     {"2", AnswerKey(board, playerId, submissionId), session.Key, boardReply.At(1).AsText(),
                      std::to_string(config.SubmissionIdLifetimeSeconds), session.Field,
                      std::to_string(session.Generation)}};
}

bool LeaderboardStore::Implausible(const RedisValue& boardReply) { return boardReply.At(0).AsText() == "implausible"; }

SubmitResult LeaderboardStore::SubmitReply(const RedisValue& reply, std::int64_t value) {
    const std::string& outcome = reply.At(0).AsText();
    // Parsed before the outcome is looked at, so a malformed record throws whatever the outcome
    // says.
    Record record = ParseRecord(reply.At(1).AsText());
    bool replayed = outcome == "replay";
    // An id first used for 1500 and sent again with 1500 gets the first answer back, marked
    // Replayed and never Improved; sent with 1600 it is refused.
    if (replayed && record.Value != value) throw HttpError(409, "submission id was already used for another value");
    return SubmitResult{record.Best, record.Entered && !replayed, replayed};
}

bool LeaderboardStore::FirstEntry(const RedisValue& reply) {
    // The size is tested first because a reply may end before element 2; such a reply counts as no
    // first entry.
    return reply.Elements.size() > 2 && reply.At(2).AsText() == "1";
}

RedisCall LeaderboardStore::PageCall(const RequestLimit& budget, const SessionCheck& session, std::string_view board,
                                     std::string_view playerId, int rows, bool fromTop) {
    return budget.Call(CachedScript<LuaScripts::AroundPlayer>(), {Key(board, "z"), Key(board, "m"), Key(board, "n")},
                       {playerId, std::to_string(rows), fromTop ? "top" : "centred"}, &session);
}

BoardPage LeaderboardStore::PageReply(const RedisValue& reply, std::string_view playerId) {
    BoardPage page;
    // Reading starts at element 1: count, the player's rank, index of the first row, members,
    // names, and the player's own member. Both positions count from 0.
    page.Count = reply.At(1).AsInteger();
    std::int64_t playerRank = reply.At(2).AsInteger();
    std::int64_t start = reply.At(3).AsInteger();
    const RedisValue& rowMembers = reply.At(4);
    const RedisValue& rowNames = reply.At(5);
    page.Entries.reserve(rowMembers.Elements.size());
    for (std::size_t i = 0; i < rowMembers.Elements.size(); ++i) {
        const std::string& member = rowMembers.At(i).AsText();
        // A member must hold at least one character of player id after its two 16-digit parts, so
        // 32 characters or fewer are malformed.
        if (member.size() <= PlayerOffset) throw RedisError("malformed board member");
        BoardEntry entry;
        entry.PlayerId = member.substr(PlayerOffset);
        // Names run parallel to members; a player without a stored name gets an empty one.
        const RedisValue& storedName = rowNames.At(i);
        entry.Name = storedName.IsNil() ? std::string() : storedName.AsText();
        // With start 10 the first row has rank 11.
        entry.Rank = start + static_cast<std::int64_t>(i) + 1;
        entry.Value = ScoreKey::Decode(member);
        page.Entries.push_back(std::move(entry));
    }
    // A negative rank means the player has no entry; Player then stays empty and element 6 is not
    // read. The name is left blank in Player even when there is an entry.
    if (playerRank >= 0) {
        const std::string& mine = reply.At(6).AsText();
        page.Player = BoardEntry{std::string(playerId), {}, playerRank + 1, ScoreKey::Decode(mine)};
    }
    return page;
}

} // namespace Gamed
