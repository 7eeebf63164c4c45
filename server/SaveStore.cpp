#include "server/SaveStore.h"

#include "server/LuaScripts.h"

namespace Gamed {

namespace {

const RedisScript& CommitScript() {
    static const RedisScript script(LuaScripts::CommitSave);
    return script;
}

std::string Key(const std::string& playerId, const std::string& name) {
    return "gs:save:{" + playerId + "}:" + name;
}

}  // namespace

SaveStore::SaveStore(RedisPool& pool) : pool(pool) {}

std::optional<SavedGame> SaveStore::Read(const std::string& playerId, const std::string& name) {
    RedisValue reply = pool.Acquire()->Command({"HMGET", Key(playerId, name), "version", "played", "modified", "data"});
    if (reply.At(0).IsNil()) return std::nullopt;
    return SavedGame{reply.At(3).IsNil() ? std::string() : reply.At(3).AsText(), reply.At(1).AsInteger(),
                     reply.At(0).AsInteger(), reply.At(2).AsInteger()};
}

CommitResult SaveStore::Commit(const std::string& playerId, const std::string& name, std::int64_t expectedVersion,
                               std::int64_t playedTimeMs, const std::string& data) {
    std::string expected = std::to_string(expectedVersion), played = std::to_string(playedTimeMs);
    RedisValue reply = pool.Acquire()->Eval(CommitScript(), {Key(playerId, name)}, {expected, played, data});
    CommitResult result;
    result.Committed = reply.At(0).AsInteger() == 1;
    if (result.Committed) {
        result.Current = SavedGame{data, reply.At(2).AsInteger(), reply.At(1).AsInteger(), reply.At(3).AsInteger()};
    } else {
        result.Current = SavedGame{reply.At(4).IsNil() ? std::string() : reply.At(4).AsText(), reply.At(2).AsInteger(),
                                   reply.At(1).AsInteger(), reply.At(3).AsInteger()};
    }
    return result;
}

}  // namespace Gamed
