/*
 * Revokes a player's tokens in the player's own record first, then copies the resulting generation
 * to each board named in the configuration. A failed call throws RedisError; if a copy fails, the
 * player's record has already been changed.
 */
#include "server/Revocation.h"

#include "server/PlayerRecord.h"

#include <vector>

namespace Gamed {

namespace {

void RunAll(RedisRouter& redis, const std::vector<RedisCall>& calls, std::vector<RedisValue>& replies) {
    std::vector<const RedisCall*> pointers;
    // Run gets pointers into calls, so the vector must stay unchanged until it returns.
    for (const auto& call : calls) pointers.push_back(&call);
    replies.assign(calls.size(), RedisValue{});
    redis.Run(pointers, replies);
    for (const auto& reply : replies)
        if (reply.IsError()) throw RedisError("revocation failed: " + reply.Text);
}

} // namespace

std::int64_t RevokeTokens(RedisRouter& redis, const ServerConfig& config, std::string_view playerId) {
    std::vector<RedisValue> replies;
    RunAll(redis, {PlayerRecord::RevokeCall(playerId)}, replies);
    std::int64_t generation = PlayerRecord::RevokeReply(replies[0]);
    std::vector<RedisCall> copies;
    for (const auto& [board, limits] : config.Boards)
        if (board != "*") copies.push_back(PlayerRecord::BoardRevocationCall(board, playerId, generation));
    if (!copies.empty()) RunAll(redis, copies, replies);
    return generation;
}

} // namespace Gamed
