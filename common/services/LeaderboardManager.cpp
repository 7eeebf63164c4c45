/*
 * Runs leaderboard requests as chains of completions: sign in first, then do the work if that
 * succeeded. Opening a leaderboard screen uses Authenticate and answers a failure with an error
 * message through the hub, while submitting and loading sign in silently and send no message. The
 * completions capture ids, callbacks and the hub's address but never the manager, so a chain can
 * finish after the manager is gone.
 */
#include "common/services/LeaderboardManager.h"

#include <utility>

#include "common/core/MessagingHub.h"
#include "common/messages/ErrorModalMessage.h"
#include "engine/core/Log.h"
#include "sdk/gameservices/GameServicesPlatform.h"

namespace Assets::Common::Scripts::Managers {

namespace {

using Sdk::GameServices::GameServicesPlatform;

constexpr const char* ErrorHeaderKey = "Common.Error";
constexpr const char* ErrorMessageKey = "Common.PleaseCheckInternetMessage";

} // namespace

// A count of 41 gives rank 42. The sum is unsigned, so it wraps instead of overflowing: 2147483647
// becomes rank -2147483648.
Sdk::GameServices::Score LeaderboardManager::SyntheticPlayerScore(std::uint64_t approximateCount) {
    Sdk::GameServices::Score score;
    score.Value = 0;
    // The count is cut to 32 bits before the addition, wrapping like the service's own ranks.
    score.Rank =
        approximateCount == 0 ? 1 : static_cast<std::int32_t>(static_cast<std::uint32_t>(approximateCount) + 1u);
    return score;
}

void LeaderboardManager::SignInAndShow(std::function<void()> show) {
    // The hub outlives every completion; this manager need not.
    Messaging::MessagingHub* hub = &messagingHub;
    GameServicesPlatform::Active().Authenticate([hub, show = std::move(show)](bool success) {
        if (success) {
            show();
            return;
        }
        Messaging::ErrorModalMessage message;
        message.HeaderKey = ErrorHeaderKey;
        message.MessageKey = ErrorMessageKey;
        hub->Send(message);
    });
}

void LeaderboardManager::ShowLeaderboards() {
    // nullopt passes no board id, unlike ShowLeaderboard.
    SignInAndShow([] { GameServicesPlatform::Active().ShowLeaderboardUI(std::nullopt); });
}

void LeaderboardManager::ShowLeaderboard(const std::string& leaderBoardId) {
    // The id is captured by copy because the caller's string may be gone when sign-in completes.
    SignInAndShow([leaderBoardId] { GameServicesPlatform::Active().ShowLeaderboardUI(leaderBoardId); });
}

void LeaderboardManager::SubmitScore(const std::string& leaderboardId, std::int64_t value) {
    GameServicesPlatform::Active().AuthenticateSilently([leaderboardId, value](bool success) {
        if (!success) return;
        // The outcome is only logged; a score that was not reported is neither kept nor sent
        // again.
        GameServicesPlatform::Active().ReportScore(value, leaderboardId, [](bool reported) {
            Engine::Log::Info(std::string("Score submitted: ") + (reported ? "True" : "False"));
        });
    });
}

void LeaderboardManager::LoadLeaderboardValues(const std::string& leaderboardId, std::int32_t scoresToLoad,
                                               LoadCallback callback, std::function<void()> onFailed) {
    // `mutable` lets the captured callbacks be moved on into the second completion; in a const
    // lambda std::move would copy them. After that move they are spent, so this completion can
    // start only one load.
    GameServicesPlatform::Active().AuthenticateSilently([leaderboardId, scoresToLoad, callback = std::move(callback),
                                                         onFailed = std::move(onFailed)](bool success) mutable {
        if (!success) {
            // Still holds its target here, since the move further down happens only on the success
            // path.
            if (onFailed) onFailed();
            return;
        }
        GameServicesPlatform::Active().LoadScores(
            leaderboardId, Sdk::GameServices::LeaderboardStart::PlayerCentered, scoresToLoad,
            Sdk::GameServices::LeaderboardCollection::Public, Sdk::GameServices::LeaderboardTimeSpan::AllTime,
            [callback = std::move(callback), onFailed = std::move(onFailed)](const Sdk::GameServices::ScorePage& page) {
                // A page that did not come carries no count and no entry: a place made from it
                // would put the player first on an empty board.
                if (page.Status != Sdk::GameServices::RequestStatus::Success) {
                    if (onFailed) onFailed();
                    return;
                }
                // A successful page without the player's entry is a valid answer: with 41 entries
                // on the board the player is given value 0 and rank 42.
                auto player = page.PlayerScore ? *page.PlayerScore : SyntheticPlayerScore(page.ApproximateCount);
                // Lives only until this completion returns, so a callback that needs the data
                // later must copy it rather than keep the reference.
                const Models::LeaderboardPlayerInfo info(page.ApproximateCount, page.Scores, std::move(player));
                if (callback) callback(info);
            });
    });
}

} // namespace Assets::Common::Scripts::Managers
