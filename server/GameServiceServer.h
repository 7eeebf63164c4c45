#pragma once

#include "server/RedisRouter.h"
#include "server/ServerConfig.h"

#include <memory>
#include <string>
#include <vector>

namespace Gamed {

// The HTTP/JSON game service. It holds no state of its own: every answer comes from Redis,
// so any number of these can run side by side behind one address.
//
// Implemented: device sign-in and token refresh, score reports, player-centred pages, saved games
// (read, commit with played time), per-player rate limits, bounded bodies.
// Missing: linking several devices to one player, leaderboard screens (a client concern).
class GameServiceServer {
public:
    // redis: one Redis, or seed nodes of a Redis Cluster (which one is found out on connecting).
    GameServiceServer(ServerConfig config, std::string secret, std::vector<RedisAddress> redis);
    ~GameServiceServer();
    GameServiceServer(const GameServiceServer&) = delete;
    GameServiceServer& operator=(const GameServiceServer&) = delete;

    // Checks that Redis answers and loads the scripts on every master; throws with the reason when it does not.
    void Prepare();
    // Port 0 picks a free one; returns the port bound. Throws when the address cannot be bound.
    int Bind(const std::string& host, int port);
    // The operator's address (/metrics, /healthz, /readyz), served beside the API from Run on; port 0
    // picks a free one. Returns the port bound; throws when the address cannot be bound.
    int BindMetrics(const std::string& host, int port);
    // Opens the access log file again (after rotation); safe from any thread.
    void ReopenLogs();
    // Serves until Stop; safe to call Stop from another thread.
    void Run();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Gamed
