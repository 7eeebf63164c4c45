#pragma once

#include "server/RedisRouter.h"
#include "server/ServerConfig.h"

#include <cstdint>
#include <string_view>

namespace Gamed {

// Revokes every token of a player issued so far: its generation goes up in its own record, then in
// the copy of each board the configuration lists (see PlayerRecord). Safe to run again after a
// failure. Returns the new generation; throws RedisError when a write did not take.
std::int64_t RevokeTokens(RedisRouter& redis, const ServerConfig& config, std::string_view playerId);

} // namespace Gamed
