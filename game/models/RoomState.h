#pragma once

#include "game/models/BaseBonus.h"
#include "sdk/gameservices/LeaderboardTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Assets::Scripts::Models::States {

using BonusList = std::vector<std::shared_ptr<Bonuses::BaseBonus>>;

// The player's progress.
class RoomState {
public:
    // The player's score: watched advertisements.
    std::int64_t AdsWatchedCount = 0;
    BonusList Bonuses;
    // Approximate number of players on the leaderboard at the last placement refresh.
    std::uint64_t CurrentUsersCount = 0;
    // Not stored: empty after every load until the first placement refresh.
    std::optional<Sdk::GameServices::Score> PlayerScore;
};

} // namespace Assets::Scripts::Models::States
