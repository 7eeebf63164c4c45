#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/gameservices/RequestStatus.h"

namespace Sdk::GameServices {

enum class LeaderboardStart { TopScores, PlayerCentered };
enum class LeaderboardCollection { Public, Social };
enum class LeaderboardTimeSpan { Daily, Weekly, AllTime };

// One row of a board. A default-constructed entry is what callers get as "a fresh score".
struct Score {
    std::string PlayerId;
    std::string PlayerName;
    std::string LeaderboardId;
    std::int32_t Rank = 0; // 1 is the top; 0 = not ranked
    std::int64_t Value = 0;
    std::string FormattedValue;
    std::chrono::system_clock::time_point Date{}; // when the value was reached
};

// Answer to a score load.
struct ScorePage {
    RequestStatus Status = RequestStatus::Success;
    std::string LeaderboardId;
    std::vector<Score> Scores;          // best first
    std::optional<Score> PlayerScore;   // the local player's entry, when the board has one
    std::uint64_t ApproximateCount = 0; // entries on the board
};

} // namespace Sdk::GameServices
