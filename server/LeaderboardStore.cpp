#include "server/LeaderboardStore.h"

#include "server/HttpError.h"
#include "server/LuaScripts.h"
#include "server/ScoreKey.h"

#include <charconv>

namespace Gamed {

namespace {

const RedisScript& SubmitScript() {
    static const RedisScript script(LuaScripts::SubmitScore);
    return script;
}

const RedisScript& PageScript() {
    static const RedisScript script(LuaScripts::AroundPlayer);
    return script;
}

std::string Key(const std::string& board, const char* suffix) {
    return "gs:lb:{" + board + "}:" + suffix;
}

// Member layout: 16 hex of the score key, 16 hex of the sequence, then the player id.
constexpr std::size_t PlayerOffset = 2 * ScoreKey::Width;

std::int64_t ParseInteger(std::string_view text) {
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) throw RedisError("malformed stored value");
    return n;
}

struct Record {
    std::int64_t Value;
    bool Entered;
    std::int64_t Best;
};

Record ParseRecord(const std::string& text) {
    std::size_t first = text.find('|');
    std::size_t second = text.find('|', first + 1);
    if (first == std::string::npos || second == std::string::npos) throw RedisError("malformed submission record");
    return Record{ParseInteger(std::string_view(text).substr(0, first)), text[first + 1] == '1',
                  ScoreKey::Decode(std::string_view(text).substr(second + 1))};
}

}  // namespace

LeaderboardStore::LeaderboardStore(RedisPool& pool, const ServerConfig& config) : pool(pool), config(config) {}

SubmitResult LeaderboardStore::Submit(const RequestLimit& budget, const std::string& board, const BoardLimits& limits,
                                      const std::string& playerId,
                                      const std::string& name, std::int64_t value, const std::string& submissionId) {
    std::string order = Key(board, "z"), members = Key(board, "m"), names = Key(board, "n"),
                buckets = Key(board, "b"), sequence = Key(board, "seq"),
                submission = Key(board, "sub:") + playerId + ":" + submissionId;
    std::string key = ScoreKey::Encode(value), high = std::to_string(ScoreKey::OffsetHigh(value)),
                low = std::to_string(ScoreKey::OffsetLow(value)), decimal = std::to_string(value),
                pointsPerAd = std::to_string(limits.LimitRise ? limits.PointsPerAd : 0), adsPerMinute = std::to_string(limits.AdsPerMinute),
                burstAds = std::to_string(limits.BurstAds), ttl = std::to_string(config.SubmissionIdLifetimeSeconds);

    RedisValue reply = budget.Eval(
        *pool.Acquire(), SubmitScript(), {order, members, names, buckets, sequence, submission},
        {playerId, name, key, high, low, decimal, pointsPerAd, adsPerMinute, burstAds, ttl});

    const std::string& outcome = reply.At(0).AsText();
    if (outcome == "implausible") throw HttpError(400, "implausible score: it rose faster than ads can be watched");
    Record record = ParseRecord(reply.At(1).AsText());
    bool replayed = outcome == "replay";
    if (replayed && record.Value != value)
        throw HttpError(409, "submission id was already used for another value");
    return SubmitResult{record.Best, record.Entered && !replayed, replayed};
}

BoardPage LeaderboardStore::Page(const RequestLimit& budget, const std::string& board, const std::string& playerId, int rows, bool fromTop) {
    std::string order = Key(board, "z"), members = Key(board, "m"), names = Key(board, "n");
    std::string rowText = std::to_string(rows);
    RedisValue reply = budget.Eval(*pool.Acquire(), PageScript(), {order, members, names},
                                   {playerId, rowText, fromTop ? "top" : "centred"});

    BoardPage page;
    page.Count = reply.At(1).AsInteger();
    std::int64_t playerRank = reply.At(2).AsInteger();
    std::int64_t start = reply.At(3).AsInteger();
    const RedisValue& rowMembers = reply.At(4);
    const RedisValue& rowNames = reply.At(5);
    for (std::size_t i = 0; i < rowMembers.Elements.size(); ++i) {
        const std::string& member = rowMembers.At(i).AsText();
        if (member.size() <= PlayerOffset) throw RedisError("malformed board member");
        BoardEntry entry;
        entry.PlayerId = member.substr(PlayerOffset);
        const RedisValue& storedName = rowNames.At(i);
        entry.Name = storedName.IsNil() ? std::string() : storedName.AsText();
        entry.Rank = start + static_cast<std::int64_t>(i) + 1;
        entry.Value = ScoreKey::Decode(member);
        page.Entries.push_back(std::move(entry));
    }
    if (playerRank >= 0) {
        const std::string& mine = reply.At(6).AsText();
        page.Player = BoardEntry{playerId, {}, playerRank + 1, ScoreKey::Decode(mine)};
    }
    return page;
}

}  // namespace Gamed
