/*
 * Carries out an operator's commands on players, devices and boards through one admin script,
 * whose first argument names the command. Every call passes through AdminCall, and Run sends it
 * and throws on an error reply. Show, FindByName and Top only read, whereas RemoveEntry, Revoke
 * and BanDevice end with Record, which notes the deed in the server log and in Redis, where Log
 * finds it. Work on several boards is a row of separate calls, so other traffic can fall between
 * them.
 */
#include "server/PlayerAdmin.h"

#include "server/DeviceRegistry.h"
#include "server/LuaScripts.h"
#include "server/PlayerRecord.h"
#include "server/RedisKeySlot.h"
#include "server/Revocation.h"
#include "server/ScoreKey.h"
#include "server/ServerLog.h"

#include <chrono>
#include <initializer_list>

namespace Gamed {

namespace {

using nlohmann::json;

// One key for the whole log: Record writes to it and Log reads from it.
constexpr const char* LogKey = "gs:admin:log";
// Member layout (LeaderboardStore): 16 hex of the score key, 16 of the sequence, the player id.
constexpr std::size_t PlayerOffset = 2 * ScoreKey::Width;

// Must spell keys exactly as Key in LeaderboardStore.cpp does; if the two part, these commands
// look at keys that no score is written to.
std::string BoardKey(std::string_view board, std::string_view suffix) {
    return RedisKey({"gs:lb:{", board, "}:", suffix});
}

RedisCall AdminCall(std::initializer_list<std::string> keys, std::initializer_list<std::string> args) {
    // The argument list is key count, keys, then command and its arguments: asking for 20 log
    // entries gives "1", "gs:admin:log", "recent", "20". Keys passed together must share a cluster
    // slot, which is why a call covers one board at most.
    RedisCall call{&CachedScript<LuaScripts::Admin, /*durable=*/true>(), {std::to_string(keys.size())}};
    call.Argv.insert(call.Argv.end(), keys);
    call.Argv.insert(call.Argv.end(), args);
    return call;
}

// "refused:lastRefusedMs" and "milliAds:lastMs" as an operator reads them.
json Flags(const std::string& flags, const std::string& bucket) {
    // These defaults stay when the stored text has no colon, as with a player who has no history:
    // zero refusals and null for the rest.
    json out = {{"refusedRises", 0}, {"lastRefusedAt", nullptr}, {"bankedAds", nullptr}};
    // "3:1700000000000" gives 3 refused rises, the last at that time in milliseconds.
    if (auto colon = flags.find(':'); colon != std::string::npos) {
        out["refusedRises"] = std::stoll(flags.substr(0, colon));
        out["lastRefusedAt"] = std::stoll(flags.substr(colon + 1));
    }
    // The bucket counts thousandths of an ad, so "2500:1700000000000" reads as 2.5 banked ads. Its
    // time part is not shown.
    if (auto colon = bucket.find(':'); colon != std::string::npos)
        out["bankedAds"] = static_cast<double>(std::stoll(bucket.substr(0, colon))) / 1000.0;
    return out;
}

json Fields(const RedisValue& reply) {
    json out = json::object();
    // The reply is a flat list of name, value, name, value; the bound i + 1 drops a last name that
    // has no value. An empty reply gives an empty object, which Show takes as no record.
    for (std::size_t i = 0; i + 1 < reply.Elements.size(); i += 2) out[reply.At(i).AsText()] = reply.At(i + 1).AsText();
    return out;
}

} // namespace

PlayerAdmin::PlayerAdmin(RedisRouter& redis, ServerConfig config, std::string operatorName)
    : redis(redis), config(std::move(config)), operatorName(std::move(operatorName)) {}

RedisValue PlayerAdmin::Run(RedisCall call) {
    // The router takes a batch, so this is a batch of one. It holds a pointer to call, which lives
    // until the reply is in.
    const RedisCall* calls[] = {&call};
    RedisValue replies[1];
    redis.Run(calls, replies);
    // Turned into an exception here, so callers can read a reply without testing it for an error.
    if (replies[0].IsError()) throw RedisError("Redis error: " + replies[0].Text);
    return std::move(replies[0]);
}

// The boards that the configuration names. "*" is a pattern with no keys of its own, so Show,
// FindByName and BanDevice have nothing to ask under it.
std::vector<std::string> PlayerAdmin::Boards() const {
    std::vector<std::string> boards;
    for (const auto& [board, limits] : config.Boards)
        if (board != "*") boards.push_back(board);
    return boards;
}

void PlayerAdmin::Record(const std::string& action, const json& detail) {
    auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    json entry = {{"time", now}, {"operator", operatorName}, {"action", action}, {"detail", detail}};
    // Logged locally before the Redis write, so a trace remains if that write throws. Callers
    // record after acting, so an exception from here does not undo the action.
    ServerLog::Information("admin: " + entry.dump());
    Run(AdminCall({LogKey}, {"log", entry.dump()}));
}

json PlayerAdmin::Show(std::string_view playerId) {
    json record = Fields(Run(AdminCall({PlayerRecord::Key(playerId)}, {"record"})));
    json boards = json::object();
    for (const auto& board : Boards()) {
        // The key order is the script's, and the reply brings member, rank, name, flags and bucket
        // in that order.
        RedisValue entry = Run(AdminCall({BoardKey(board, "z"), BoardKey(board, "m"), BoardKey(board, "n"),
                                          BoardKey(board, "f"), BoardKey(board, "b")},
                                         {"entry", std::string(playerId)}));
        const std::string& member = entry.At(0).AsText();
        // An empty member means that the player has no entry on this board.
        if (member.empty()) continue;
        // The script's rank counts from 0, the operator's from 1.
        boards[board] = {{"rank", entry.At(1).AsInteger() + 1},
                         {"value", ScoreKey::Decode(member)},
                         {"name", entry.At(2).AsText()},
                         {"flags", Flags(entry.At(3).AsText(), entry.At(4).AsText())}};
    }
    // Null tells an unknown player from a known one with no scores, who still has a record.
    if (record.empty() && boards.empty()) return nullptr;
    json out = {{"playerId", playerId}, {"boards", boards}};
    // A record without a generation counts as generation 0.
    out["generation"] = record.contains("gen") ? std::stoll(record["gen"].get<std::string>()) : 0;
    if (record.contains("dev")) {
        std::string device = record["dev"];
        json stored = Fields(Run(AdminCall({DeviceRegistry::Key(device)}, {"record"})));
        // For banned and unscored the field's presence decides, whatever its value; a missing
        // creation time shows as null.
        out["device"] = {{"id", device},
                         {"banned", stored.contains("banned")},
                         {"unscored", stored.contains("unscored")},
                         {"created", stored.contains("created") ? json(std::stoll(stored["created"].get<std::string>()))
                                                                : json(nullptr)}};
    } else {
        out["device"] = nullptr;
    }
    return out;
}

std::vector<std::string> PlayerAdmin::FindByName(std::string_view name) {
    std::vector<std::string> found;
    for (const auto& board : Boards()) {
        std::string cursor = "0";
        // The cursor works as in Redis scans: "0" starts and "0" coming back ends. A page may hold
        // no match while the scan still goes on, so the cursor decides and not the page's size.
        do {
            RedisValue page = Run(AdminCall({BoardKey(board, "n")}, {"names", cursor, std::string(name)}));
            cursor = page.At(0).AsText();
            for (std::size_t i = 1; i < page.Elements.size(); ++i) {
                const std::string& player = page.At(i).AsText();
                // A player can turn up on several boards, and a scan may return an element twice,
                // so each id is kept once, in the order found.
                if (std::find(found.begin(), found.end(), player) == found.end()) found.push_back(player);
            }
        } while (cursor != "0");
    }
    return found;
}

json PlayerAdmin::Top(std::string_view board, int rows) {
    RedisValue reply =
        Run(AdminCall({BoardKey(board, "z"), BoardKey(board, "n"), BoardKey(board, "f"), BoardKey(board, "b")},
                      {"top", std::to_string(rows)}));
    json entries = json::array();
    const RedisValue& members = reply.At(0);
    for (std::size_t i = 0; i < members.Elements.size(); ++i) {
        const std::string& member = members.At(i).AsText();
        if (member.size() <= PlayerOffset) throw RedisError("malformed board member");
        // Element 0 is the member list, so details for member i stand at i + 1: those of the first
        // member are in element 1, as name, flags and bucket.
        const RedisValue& more = reply.At(i + 1);
        entries.push_back({{"rank", i + 1},
                           {"playerId", member.substr(PlayerOffset)},
                           {"name", more.At(0).AsText()},
                           {"value", ScoreKey::Decode(member)},
                           {"flags", Flags(more.At(1).AsText(), more.At(2).AsText())}});
    }
    return entries;
}

bool PlayerAdmin::RemoveEntry(std::string_view board, std::string_view playerId) {
    bool removed =
        Run(AdminCall({BoardKey(board, "z"), BoardKey(board, "m"), BoardKey(board, "n"), BoardKey(board, "b")},
                      {"remove", std::string(playerId)}))
            .AsInteger() == 1;
    // Recorded even when there was nothing to remove; the removed field tells the two apart.
    Record("remove-entry", {{"board", board}, {"playerId", playerId}, {"removed", removed}});
    return removed;
}

std::int64_t PlayerAdmin::Revoke(std::string_view playerId) {
    // If this throws, no record is written, so a logged revocation is one that went through.
    std::int64_t generation = RevokeTokens(redis, config, playerId);
    Record("revoke", {{"playerId", playerId}, {"generation", generation}});
    return generation;
}

json PlayerAdmin::BanDevice(std::string_view deviceId) {
    // The ban comes first, and its reply is the id of the device's player. An empty id means there
    // is nobody to revoke, which is recorded as not found and answered with null.
    std::string player = Run(AdminCall({DeviceRegistry::Key(deviceId)}, {"ban"})).AsText();
    if (player.empty()) {
        Record("ban-device", {{"deviceId", deviceId}, {"found", false}});
        return nullptr;
    }
    // Tokens are revoked before entries are removed; the other way round, a score sent in between
    // with a token still good could put an entry back.
    std::int64_t generation = RevokeTokens(redis, config, player);
    json removed = json::array();
    // Sends the remove command itself instead of calling RemoveEntry, which would write a log
    // record for each board. The single record below lists the boards where an entry was really
    // removed.
    for (const auto& board : Boards())
        if (Run(AdminCall({BoardKey(board, "z"), BoardKey(board, "m"), BoardKey(board, "n"), BoardKey(board, "b")},
                          {"remove", player}))
                .AsInteger() == 1)
            removed.push_back(board);
    json done = {{"deviceId", deviceId}, {"playerId", player}, {"generation", generation}, {"entriesRemoved", removed}};
    Record("ban-device", done);
    return done;
}

json PlayerAdmin::Log(int count) {
    json out = json::array();
    // Parsing with exceptions off turns an unreadable entry into a discarded value, so it does not
    // cost the operator the rest of the log.
    for (const auto& entry : Run(AdminCall({LogKey}, {"recent", std::to_string(count)})).Elements)
        out.push_back(json::parse(entry.AsText(), nullptr, false));
    return out;
}

} // namespace Gamed
