/*
 * Logs a request for one board, or for all boards when there is no id, and passes the same id on
 * to the presenter.
 */
#include "sdk/gameservices/LeaderboardScreen.h"

#include "engine/core/Log.h"

namespace Sdk::GameServices {

void LeaderboardScreen::Show(bool signedIn, const std::optional<std::string>& leaderboardId) const {
    if (!signedIn) {
        Engine::Log::Warning("Leaderboard screen needs a signed-in player");
        return;
    }
    Engine::Log::Info(leaderboardId ? "Leaderboard screen: " + *leaderboardId : "Leaderboard screen: all boards");
    if (presenter) presenter(leaderboardId);
}

} // namespace Sdk::GameServices
