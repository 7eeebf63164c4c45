#include "server/SaveStore.h"

#include "server/LuaScripts.h"

namespace Gamed {

namespace {

const RedisScript& CommitScript() {
    static const RedisScript script(LuaScripts::CommitSave);
    return script;
}

const RedisScript& ReadScript() {
    static const RedisScript script(LuaScripts::ReadSave);
    return script;
}

std::string Key(const std::string& playerId, const std::string& name) {
    return "gs:save:{" + playerId + "}:" + name;
}

std::string TextOrEmpty(const RedisValue& value) {
    return value.IsNil() ? std::string() : value.AsText();
}

// Fields in the order the read and the commit scripts answer with them.
SavedGame FromFields(const RedisValue& reply, std::size_t first) {
    return SavedGame{TextOrEmpty(reply.At(first + 4)), reply.At(first + 1).AsInteger(), reply.At(first).AsInteger(),
                     reply.At(first + 2).AsInteger(), TextOrEmpty(reply.At(first + 3))};
}

}  // namespace

SaveStore::SaveStore(RedisPool& pool) : pool(pool) {}

std::optional<SavedGame> SaveStore::Read(const RequestLimit& budget, const std::string& playerId,
                                         const std::string& name) {
    RedisValue reply = budget.Eval(*pool.Acquire(), ReadScript(), {Key(playerId, name)}, {});
    if (reply.At(0).AsText() == "none") return std::nullopt;
    return FromFields(reply, 1);
}

CommitResult SaveStore::Commit(const RequestLimit& budget, const std::string& playerId, const std::string& name, std::int64_t expectedVersion,
                               std::int64_t playedTimeMs, const std::string& description, const std::string& data) {
    std::string expected = std::to_string(expectedVersion), played = std::to_string(playedTimeMs);
    RedisValue reply =
        budget.Eval(*pool.Acquire(), CommitScript(), {Key(playerId, name)}, {expected, played, description, data});
    return CommitResult{reply.At(0).AsText() == "committed", FromFields(reply, 1)};
}

}  // namespace Gamed
