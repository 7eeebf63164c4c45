/*
 * Builds a short-lived router, lets it discover the masters, then checks them one by one over
 * fresh connections and stops at the first problem. A RedisError thrown anywhere along the way
 * becomes the returned reason instead of reaching the caller.
 */
#include "server/RedisReadiness.h"

#include "server/Redis.h"

#include <chrono>

namespace Gamed {

namespace {

constexpr std::chrono::milliseconds Timeout{1000};

} // namespace

std::optional<std::string> RedisReadiness(const std::vector<RedisAddress>& seeds) {
    try {
        RedisRouter router(seeds, RedisRouterOptions{.Timeout = Timeout, .Home = {}});
        router.Discover();
        std::vector<RedisAddress> masters = router.Masters();
        if (masters.empty()) return std::string("no Redis node serves the slots");
        for (const RedisAddress& master : masters) {
            RedisConnection connection(master.Host, master.Port, Timeout);
            connection.Command({"PING"});
            // A lone Redis has no cluster state to report, so the PING is its whole check.
            if (!router.IsCluster()) continue;
            RedisValue info = connection.Command({"CLUSTER", "INFO"});
            if (info.Text.find("cluster_state:ok") == std::string::npos)
                return master.Text() + " says the cluster's state is not ok";
        }
        return std::nullopt;
    } catch (const RedisError& error) {
        return std::string(error.what());
    }
}

} // namespace Gamed
