#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sdk/gameservices/FaultPlan.h"
#include "sdk/gameservices/IGameServices.h"

namespace Sdk::GameServices {

// What every game-services backend refuses before any work, and the time form they store and send.
class GameServiceRules {
public:
    static constexpr std::size_t MaxDisplayNameLength = 64;
    static constexpr std::size_t MaxLeaderboardIdLength = 128;
    static constexpr std::size_t MaxSavedGameNameLength = 100;
    static constexpr int MaxRowCount = 25;
    static constexpr std::size_t MaxSavedGameBytes = 3 * 1024 * 1024;

    // Throws std::invalid_argument, naming what the name is ("Profile name"), unless it is 1 to 64
    // bytes without control characters.
    static void RequireDisplayName(std::string_view name, std::string_view what);
    static bool ValidLeaderboardId(std::string_view id);
    // 1 to 100 of A-Z a-z 0-9 . _ ~ -: a name that goes into a URL path and a file as it stands.
    static bool ValidSavedGameName(std::string_view name);

    // The answer a request gets before any work, or Success when it may go on. A page: signed out,
    // then bad input (id, row count), then an unsupported collection or span, then the fault plan's
    // failure. A saved-game request:
    // saved games off (Unsupported), signed out, bad input (name, closed handle, size), then the
    // fault plan's failure.
    static RequestStatus ScoresRequest(bool signedIn, std::string_view leaderboardId, int rowCount,
                                       LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                                       const std::optional<RequestStatus>& injectedFailure = std::nullopt);
    static RequestStatus OpenRequest(const ClientConfiguration& configuration, bool signedIn, std::string_view filename,
                                     const FaultPlan& faults);
    static RequestStatus ReadRequest(const ClientConfiguration& configuration, bool signedIn,
                                     const SavedGameMetadata& game, const FaultPlan& faults);
    static RequestStatus CommitRequest(const ClientConfiguration& configuration, bool signedIn,
                                       const SavedGameMetadata& game, std::size_t dataBytes, const FaultPlan& faults);

    // Times are milliseconds since the Unix epoch.
    static std::int64_t NowMs();
    static std::chrono::system_clock::time_point FromMs(std::int64_t ms);
};

} // namespace Sdk::GameServices
