#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/CommonDeclarations.h"
#include "common/services/LeaderboardPlayerInfo.h"

namespace Assets::Common::Scripts::Managers {

// The game's one door to the leaderboards of the game service. Signs in before every operation;
// every operation returns at once and finishes in the service's completions on the frame thread.
class LeaderboardManager {
public:
    using LoadCallback = std::function<void(const Models::LeaderboardPlayerInfo& info)>;

    explicit LeaderboardManager(Messaging::MessagingHub& messagingHub) : messagingHub(messagingHub) {}

    void ShowLeaderboards();
    void ShowLeaderboard(const std::string& leaderBoardId);
    // A failed silent sign-in drops the submission without a word.
    void SubmitScore(const std::string& leaderboardId, std::int64_t value);
    // A player-centred page of `scoresToLoad` rows. When the silent sign-in fails or the page does not
    // come (the service unreachable, a refused request), `callback` never runs; `onFailed`, when
    // given, does instead: an empty answer says nothing about the player's place.
    void LoadLeaderboardValues(const std::string& leaderboardId, std::int32_t scoresToLoad, LoadCallback callback,
                               std::function<void()> onFailed = nullptr);

    // The player's entry when a page that came has none: value 0, one place past the board.
    static Sdk::GameServices::Score SyntheticPlayerScore(std::uint64_t approximateCount);

private:
    void SignInAndShow(std::function<void()> show);

    Messaging::MessagingHub& messagingHub;
};

} // namespace Assets::Common::Scripts::Managers
