/*
 * Builds the keys, session checks and script calls for a player's token generation, and reads the
 * generation out of replies; nothing here sends anything. A revocation takes two steps:
 * RevokeCall's reply goes through RevokeReply, and the number it gives is then handed to
 * BoardRevocationCall for each board.
 */
#include "server/PlayerRecord.h"

#include "server/LuaScripts.h"
#include "server/RedisKeySlot.h"
#include "server/SessionTokens.h"

namespace Gamed {

std::string PlayerRecord::Key(std::string_view playerId) { return RedisKey({"gs:pl:{", playerId, "}"}); }

std::string PlayerRecord::BoardRevocationsKey(std::string_view board) { return RedisKey({"gs:lb:{", board, "}:rv"}); }

SessionCheck PlayerRecord::Check(const Session& session) { return {Key(session.PlayerId), "gen", session.Generation}; }

// The board's copy is one hash for many players, so the field is the player's id where Check uses
// the fixed "gen".
SessionCheck PlayerRecord::BoardCheck(std::string_view board, const Session& session) {
    return {BoardRevocationsKey(board), session.PlayerId, session.Generation};
}

RedisCall PlayerRecord::SignInCall(std::string_view playerId, std::string_view deviceId,
                                   std::int64_t unscoredLifetimeSeconds) {
    // The leading "1" is the key count: one key follows, and the rest are plain arguments.
    return RedisCall{&CachedScript<LuaScripts::SignInPlayer, /*durable=*/true>(),
                     {"1", Key(playerId), std::string(deviceId), std::to_string(unscoredLifetimeSeconds)}};
}

std::int64_t PlayerRecord::SignInReply(const RedisValue& reply) { return reply.At(1).AsInteger(); }

RedisCall PlayerRecord::KeepCall(std::string_view playerId) {
    return RedisCall{&CachedScript<LuaScripts::KeepAccount, /*durable=*/true>(), {"1", Key(playerId)}};
}

RedisCall PlayerRecord::RevokeCall(std::string_view playerId) {
    return RedisCall{&CachedScript<LuaScripts::RevokePlayer, /*durable=*/true>(), {"1", Key(playerId)}};
}

std::int64_t PlayerRecord::RevokeReply(const RedisValue& reply) { return reply.At(1).AsInteger(); }

// Runs the same script as RevokeCall, with two more arguments: the field to write and the
// generation to put there.
RedisCall PlayerRecord::BoardRevocationCall(std::string_view board, std::string_view playerId,
                                            std::int64_t generation) {
    return RedisCall{&CachedScript<LuaScripts::RevokePlayer, /*durable=*/true>(),
                     {"1", BoardRevocationsKey(board), std::string(playerId), std::to_string(generation)}};
}

} // namespace Gamed
