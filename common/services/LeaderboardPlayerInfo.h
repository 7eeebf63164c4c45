#pragma once

#include <cstdint>
#include <vector>

#include "sdk/gameservices/LeaderboardTypes.h"

namespace Assets::Common::Scripts::Models {

// What a leaderboard load tells the game about the local player and the board.
class LeaderboardPlayerInfo {
public:
    LeaderboardPlayerInfo(std::uint64_t usersCount, std::vector<Sdk::GameServices::Score> scores,
                          Sdk::GameServices::Score playerScore)
        : usersCount(usersCount), scores(std::move(scores)), playerScore(std::move(playerScore)) {}

    // Approximate number of entries on the board.
    std::uint64_t UsersCount() const { return usersCount; }
    // The loaded window, in the service's order.
    const std::vector<Sdk::GameServices::Score>& Scores() const { return scores; }
    // The local player's entry; synthesised when the board has none.
    const Sdk::GameServices::Score& PlayerScore() const { return playerScore; }

private:
    std::uint64_t usersCount;
    std::vector<Sdk::GameServices::Score> scores;
    Sdk::GameServices::Score playerScore;
};

} // namespace Assets::Common::Scripts::Models
