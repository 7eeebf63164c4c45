#pragma once

#include "server/Redis.h"
#include "server/RequestLimit.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Gamed {

struct Session;

// A player's own record, gs:pl:{player}: "dev", the device it signs in from, and "gen", its token
// generation (absent: 0). Every call made with a token checks the token's generation inside its
// script: calls in the player's slot against this record, board calls against the board's copy,
// gs:lb:{board}:rv (player -> generation), which a revocation writes for every listed board.
// Boards served through "*" are covered by the count over all boards, made in the player's slot.
// Raising the generation revokes every token issued before; signing in again from the device gives
// a token of the new generation.
class PlayerRecord {
public:
    static std::string Key(std::string_view playerId);
    static std::string BoardRevocationsKey(std::string_view board);
    static SessionCheck Check(const Session& session);
    static SessionCheck BoardCheck(std::string_view board, const Session& session);

    // The last step of a sign-in: names the device and answers the generation. A player that has not
    // scored (unscoredLifetimeSeconds > 0) has its record expire with its device's.
    static RedisCall SignInCall(std::string_view playerId, std::string_view deviceId,
                                std::int64_t unscoredLifetimeSeconds);
    static std::int64_t SignInReply(const RedisValue& reply);
    // The record of a player that scored or saved stays.
    static RedisCall KeepCall(std::string_view playerId);

    // Raises the generation; the reply (RevokeReply) is the new one, for the boards' copies.
    static RedisCall RevokeCall(std::string_view playerId);
    static std::int64_t RevokeReply(const RedisValue& reply);
    static RedisCall BoardRevocationCall(std::string_view board, std::string_view playerId, std::int64_t generation);
};

} // namespace Gamed
