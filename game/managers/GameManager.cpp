/*
 * Turns watched advertisements into score and keeps the player's leaderboard placement in the
 * shared game state current. An increase changes the stored score first, then submits it, tells
 * the hub, asks for a save and schedules a refresh one second later. Refreshes and retries all go
 * through Refresh, which applies the loaded data before it reports success. The counter
 * placementsApplied links them: a retry loop compares it with the value noted at its start to
 * learn whether another refresh has succeeded.
 */
#include "game/managers/GameManager.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "common/audio/SoundEffectsManager.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/messages/SaveMessage.h"
#include "common/services/LeaderboardManager.h"
#include "engine/core/Log.h"
#include "game/constants/SoundEffectNames.h"
#include "game/messages/AdCountIncreasedMessage.h"
#include "game/messages/PlaceChangedMessage.h"
#include "game/models/GameState.h"

#ifndef BREVANTOLMIRADE_LEADERBOARD_ID
#define BREVANTOLMIRADE_LEADERBOARD_ID "CgkIlP7tq8EbEAIQAQ"
#endif

namespace Assets::Scripts::Managers {

namespace {

using namespace Common::Scripts;
namespace Steps = Coroutines::CommonCoroutineBuilderExtensions;
using Effects = Common::Scripts::Managers::SoundEffectsManager;

constexpr const char* StoredPlacementLine =
    "Placement refresh failed; going on with the stored placement and trying again in the background";

// Overflow clamps instead of wrapping. A sum can only overflow in the direction of b, so its sign
// picks the limit: the maximum plus 2 stays the maximum.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

} // namespace

const std::string_view GameManager::leaderBoardId = BREVANTOLMIRADE_LEADERBOARD_ID;

GameManager::GameManager(Models::States::GameState& gameState, Messaging::MessagingHub& messagingHub,
                         Common::Scripts::Managers::LeaderboardManager& leaderboardManager,
                         Coroutines::CoroutineFactory& coroutineFactory)
    : MessagingSubscriber(messagingHub, {}), gameState(gameState), leaderboardManager(leaderboardManager),
      coroutineFactory(coroutineFactory) {}

void GameManager::After(float seconds, std::function<void()> action) {
    auto builder = coroutineFactory.Create();
    Steps::Wait(*builder, seconds);
    Steps::AddAction(*builder, std::move(action));
    builder->Run();
}

void GameManager::IncreaseWatchedAdsCount(std::int64_t count) {
    const std::int64_t increment = count == 1 ? 2 * count : count;
    auto& room = gameState.RoomState;
    room.AdsWatchedCount = SaturatingAdd(room.AdsWatchedCount, increment);
    // The service gets the new total, not the increment: from 10, a count of 1 submits 12 and a
    // count of 5 submits 15.
    leaderboardManager.SubmitScore(std::string(leaderBoardId), room.AdsWatchedCount);
    messagingHub.Send(Models::Messages::AdCountIncreasedMessage(room.AdsWatchedCount));
    Effects::PlayIfRegistered(Constants::SoundEffectNames::Reward);
    messagingHub.Send(Messaging::SaveMessage());
    After(1.0f, [this] { RefreshPlacement(); });
}

void GameManager::RefreshPlacement(std::function<void()> callback) {
    if (!callback) {
        Refresh(nullptr, [this] { RetryInBackground(); });
        return;
    }
    // The start sequence waits on this callback: it never waits for the service.
    Refresh(callback, [this, callback] {
        Engine::Log::Warning(StoredPlacementLine);
        callback();
        RetryInBackground();
    });
}

void GameManager::RetryInBackground() {
    if (retrying) return;
    retrying = true;
    RetryAfter(FirstRefreshRetryDelay, placementsApplied);
}

void GameManager::RetryAfter(float delay, std::uint64_t placementsSeen) {
    After(delay, [this, delay, placementsSeen] {
        if (placementsApplied != placementsSeen) { // a refresh after an ad brought the place meanwhile
            retrying = false;
            return;
        }
        // The flag stays set while this load is running, so a failure elsewhere starts no second
        // loop.
        Refresh([this] { retrying = false; },
                [this, delay, placementsSeen] {
                    // The waits run 2, 4, 8, 16, 32 and then 60 seconds, as 64 is cut to the
                    // limit. The first mark is passed on, so a placement applied at any time since
                    // the loop began ends it.
                    RetryAfter(std::min(delay * 2.0f, LongestRefreshRetryDelay), placementsSeen);
                });
    });
}

void GameManager::Refresh(std::function<void()> callback, std::function<void()> onFailed) {
    leaderboardManager.LoadLeaderboardValues(
        std::string(leaderBoardId), 1,
        [this, callback = std::move(callback)](const Common::Scripts::Models::LeaderboardPlayerInfo& data) {
            ApplyPlacement(data);
            if (callback) callback();
        },
        std::move(onFailed));
}

void GameManager::ApplyPlacement(const Common::Scripts::Models::LeaderboardPlayerInfo& data) {
    auto& room = gameState.RoomState;
    const auto& fresh = data.PlayerScore();
    std::optional<Models::Messages::PlaceChangedMessage> placeChanged;
    // The old rank has to be read before the state is overwritten below. The first placement after
    // a load has no old rank, so it announces nothing.
    if (room.PlayerScore && room.PlayerScore->Rank != fresh.Rank)
        placeChanged.emplace(room.PlayerScore->Rank, fresh.Rank);
    room.CurrentUsersCount = data.UsersCount();
    room.PlayerScore = fresh;
    ++placementsApplied;
    // A leaderboard score below the local one is ignored, so a refresh cannot lower progress: 12
    // here against 10 there stays 12, while 15 there is taken over.
    if (fresh.Value >= room.AdsWatchedCount) room.AdsWatchedCount = fresh.Value;
    // Sent last, so its subscribers find the new score in the state.
    if (!placeChanged) return;
    messagingHub.Send(*placeChanged);
    // A better place, not the one first learned after a failed load.
    if (placeChanged->NewPlace() > 0 && placeChanged->NewPlace() < placeChanged->OldPlace())
        Effects::PlayIfRegistered(Constants::SoundEffectNames::PlaceWon);
}

} // namespace Assets::Scripts::Managers
