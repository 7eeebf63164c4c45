#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Sdk::GameServices {

// The leaderboard screens of a backend: always a log line, and the window's presenter when one is set.
class LeaderboardScreen {
public:
    using Presenter = std::function<void(const std::optional<std::string>& leaderboardId)>;

    void SetPresenter(Presenter value) { presenter = std::move(value); }
    // Nothing is shown without a signed-in player.
    void Show(bool signedIn, const std::optional<std::string>& leaderboardId) const;

private:
    Presenter presenter;
};

} // namespace Sdk::GameServices
