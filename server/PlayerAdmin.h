#pragma once

#include "server/RedisRouter.h"
#include "server/ServerConfig.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Gamed {

// What an operator does to players, over the service's own Redis and with its config (the boards it
// lists are the boards an action reaches). Every action that changes something is logged: a line on
// stderr and an entry in the stream gs:admin:log (the last 100,000 kept), naming the operator.
// Reads throw RedisError when Redis fails; a change that failed half-way is safe to run again.
class PlayerAdmin {
public:
    PlayerAdmin(RedisRouter& redis, ServerConfig config, std::string operatorName);

    // The player's device, token generation and device record, and its entry on each listed board
    // (rank, value, name, rise history flags); null when nothing is known of it.
    nlohmann::json Show(std::string_view playerId);
    // Players whose display name on a listed board is this one.
    std::vector<std::string> FindByName(std::string_view name);
    // The board's top rows, each with its rise history flags: rises refused as implausible, the last
    // one's time, and the ads the player has banked.
    nlohmann::json Top(std::string_view board, int rows);

    // Whether there was an entry to remove.
    bool RemoveEntry(std::string_view board, std::string_view playerId);
    // The generation now in force.
    std::int64_t Revoke(std::string_view playerId);
    // The device signs in no more, its player's tokens are revoked and its entries on the listed boards
    // removed. What was done, or null for an unknown device.
    nlohmann::json BanDevice(std::string_view deviceId);
    // The latest logged actions, newest first.
    nlohmann::json Log(int count);

private:
    RedisValue Run(RedisCall call);
    void Record(const std::string& action, const nlohmann::json& detail);
    std::vector<std::string> Boards() const;

    RedisRouter& redis;
    ServerConfig config;
    std::string operatorName;
};

} // namespace Gamed
