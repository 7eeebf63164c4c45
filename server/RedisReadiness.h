#pragma once

#include "server/RedisRouter.h"

#include <optional>
#include <string>
#include <vector>

namespace Gamed {

// Whether the service's Redis can take requests now: a seed answers, the slot map is read, every
// master answers a PING, and a cluster says its state is ok (every slot served). Nothing when it can;
// else why not. Blocks for at most about a second per node (its own connections, not the loops').
std::optional<std::string> RedisReadiness(const std::vector<RedisAddress>& seeds);

} // namespace Gamed
