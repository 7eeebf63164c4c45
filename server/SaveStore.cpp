/*
 * Builds the Redis script calls that read and commit one saved game, and turns their replies into
 * values. It sends nothing itself: the caller runs the call and passes the reply to the matching
 * reader, ReadReply for ReadCall and CommitReply for CommitCall. Both readers look at a status
 * word in element 0 and leave the fields after it to FromFields.
 */
#include "server/SaveStore.h"

#include "server/LuaScripts.h"
#include "server/RedisKeySlot.h"

namespace Gamed {

namespace {

std::string Key(std::string_view playerId, std::string_view name) {
    return RedisKey({"gs:save:{", playerId, "}:", name});
}

std::string TextOrEmpty(const RedisValue& value) { return value.IsNil() ? std::string() : value.AsText(); }

// Fields in the order the read and the commit scripts answer with them.
SavedGame FromFields(const RedisValue& reply, std::size_t first) {
    // The reply runs version, played, modified, description, data, while SavedGame starts with
    // Data, hence the offsets out of order; with first = 1 the data is element 5.
    return SavedGame{TextOrEmpty(reply.At(first + 4)), reply.At(first + 1).AsInteger(), reply.At(first).AsInteger(),
                     reply.At(first + 2).AsInteger(), TextOrEmpty(reply.At(first + 3))};
}

} // namespace

RedisCall SaveStore::ReadCall(const RequestLimit& budget, const SessionCheck& session, std::string_view playerId,
                              std::string_view name) {
    return budget.Call(CachedScript<LuaScripts::ReadSave>(), {Key(playerId, name)}, {}, &session);
}

std::optional<SavedGame> SaveStore::ReadReply(const RedisValue& reply) {
    // For "none" the fields are not looked at.
    if (reply.At(0).AsText() == "none") return std::nullopt;
    return FromFields(reply, 1);
}

RedisCall SaveStore::CommitCall(const RequestLimit& budget, const SessionCheck& session, std::string_view playerId,
                                std::string_view name, std::int64_t expectedVersion, std::int64_t playedTimeMs,
                                std::string_view description, std::string_view data) {
    return budget.Call(CachedScript<LuaScripts::CommitSave, /*durable=*/true>(), {Key(playerId, name)},
                       {std::to_string(expectedVersion), std::to_string(playedTimeMs), description, data}, &session);
}

CommitResult SaveStore::CommitReply(const RedisValue& reply) {
    // Current is filled from the reply whether or not the commit was accepted.
    return CommitResult{reply.At(0).AsText() == "committed", FromFields(reply, 1)};
}

} // namespace Gamed
