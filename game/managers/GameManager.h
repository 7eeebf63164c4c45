#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/CommonDeclarations.h"
#include "common/core/MessagingSubscriber.h"
#include "game/GameDeclarations.h"

namespace Assets::Scripts::Managers {

// The game's rules: a watched advertisement becomes score, the score goes to the leaderboard, and
// the player's place is refreshed from it and announced when it changes.
class GameManager : public Common::Scripts::Messaging::MessagingSubscriber {
public:
    // The game's one leaderboard, a build setting of the game service.
    static const std::string_view leaderBoardId;
    // A refresh that fails (no sign-in, or no page: the service unreachable) is tried again in the
    // background, after this delay, doubling up to the longest one, until a place arrives.
    static constexpr float FirstRefreshRetryDelay = 2.0f;
    static constexpr float LongestRefreshRetryDelay = 60.0f;

    GameManager(Models::States::GameState& gameState, Common::Scripts::Messaging::MessagingHub& messagingHub,
                Common::Scripts::Managers::LeaderboardManager& leaderboardManager,
                Common::Scripts::Coroutines::CoroutineFactory& coroutineFactory);

    // One watched advertisement (count 1) adds 2; any other count is added as it is.
    void IncreaseWatchedAdsCount(std::int64_t count = 1);
    // A failed refresh changes nothing: the last known placement stands, and it is retried in the
    // background. With a callback (the start sequence), play always goes on: the callback then runs
    // at once, with one warning line.
    void RefreshPlacement(std::function<void()> callback = nullptr);

    void Notify(const Common::Scripts::Messaging::IHubMessage&) override {}

private:
    void Refresh(std::function<void()> callback, std::function<void()> onFailed);
    // One retry loop at a time; it ends when any refresh has brought a place since it began.
    void RetryInBackground();
    void RetryAfter(float delay, std::uint64_t placementsSeen);
    void ApplyPlacement(const Common::Scripts::Models::LeaderboardPlayerInfo& data);
    void After(float seconds, std::function<void()> action);

    Models::States::GameState& gameState;
    Common::Scripts::Managers::LeaderboardManager& leaderboardManager;
    Common::Scripts::Coroutines::CoroutineFactory& coroutineFactory;
    std::uint64_t placementsApplied = 0;
    bool retrying = false;
};

} // namespace Assets::Scripts::Managers
