#pragma once

// Game-services backend on one SQLite database in the persistent data folder (the default).
//
// Implemented:
//  - local player profile (id, display name); the profile name selects the player, so several
//    players can share one machine's board
//  - interactive and silent sign-in with a success flag
//  - report a score (best per player and board; ties ranked by who reached the value first)
//  - load a page of scores, player-centred or from the top, with exact 1-based ranks and the
//    number of entries as the approximate count
//  - the leaderboard screens as a hook (a presenter the window sets; always a log line)
//  - saved games: open with automatic conflict resolution, read, commit with a played-time update
//  - completions queued and delivered by Pump on the frame thread, never inside the call
//  - fault injection: interactive and silent sign-in outcomes, open/read/commit failures, a delay in frames
//  - made-up players on the local board for scenarios (SeedScores)
// Missing:
//  - friends (the social collection answers Unsupported), daily and weekly spans (Unsupported)
//  - achievements, events, quests, real-time and turn-based multiplayer
//  - cover images of saved games, manual conflict resolution, deleting saved games

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/CompletionQueue.h"
#include "sdk/gameservices/IGameServicesBackend.h"
#include "sdk/gameservices/LeaderboardScreen.h"
#include "sdk/gameservices/SqliteDatabase.h"

namespace Sdk::GameServices {

// The default backend: one SQLite database in the persistent data folder holding players,
// boards and saved games. Works offline; processes sharing a folder share its board.
class EmbeddedGameServices final : public IGameServicesBackend {
public:
    static constexpr std::string_view DatabaseFileName = "gameservices.db";
    static constexpr std::string_view DefaultProfileName = "Player";

    // The profile name picks the local player (created on first use); it is display text only.
    explicit EmbeddedGameServices(const std::filesystem::path& dataFolder,
                                  std::string profileName = std::string(DefaultProfileName));

    void Initialize(const ClientConfiguration& configuration) override;

    void Authenticate(SignInCallback callback) override;
    void AuthenticateSilently(SignInCallback callback) override;
    bool IsAuthenticated() const override { return signedIn; }
    std::optional<PlayerProfile> LocalPlayer() const override;

    void ReportScore(std::int64_t value, const std::string& leaderboardId, ReportCallback callback) override;
    void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rowCount,
                    LeaderboardCollection collection, LeaderboardTimeSpan timeSpan, ScoresCallback callback) override;
    void ShowLeaderboardUI(const std::optional<std::string>& leaderboardId) override;
    void SetLeaderboardScreenPresenter(ScreenPresenter presenter) override;

    void OpenWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                             ConflictResolutionStrategy strategy, OpenCallback callback) override;
    void ReadBinaryData(const SavedGameMetadata& game, ReadCallback callback) override;
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      std::vector<std::uint8_t> data, CommitCallback callback) override;

    std::size_t Pump() override { return completions.Pump(); }
    void SetFaults(FaultPlan plan) override { faults = std::move(plan); }

    bool HasLocalBoard() const override { return true; }
    // One transaction, so seeding twice changes nothing.
    void SeedScores(const std::string& leaderboardId, std::span<const SeededScore> players) override;
    bool WaitIdle(std::chrono::milliseconds) override { return true; }
    void RetryNow() override {}
    void SetClock(std::function<std::int64_t()> nowMs) override;

    // The local player whether or not signed in.
    const PlayerProfile& Profile() const { return profile; }

private:
    struct StoredScore {
        std::int64_t value;
        std::int64_t order;
        std::int64_t reachedAtMs;
    };
    struct StoredGame {
        std::vector<std::uint8_t> data;
        std::int64_t playedMs;
        std::int64_t modifiedMs;
        std::string description;
        std::int64_t version;
    };

    void CreateSchema();
    std::int64_t PlayerKeyFor(const std::string& displayName, std::string* publicId);
    std::optional<std::int64_t> FindBoard(const std::string& leaderboardId);
    std::int64_t BoardFor(const std::string& leaderboardId);
    std::int64_t NextReachedOrder();
    bool SubmitBest(std::int64_t board, std::int64_t player, std::int64_t value);
    std::optional<StoredScore> FindScore(std::int64_t board, std::int64_t player);
    std::int32_t RankOf(std::int64_t board, const StoredScore& score);
    std::uint64_t EntryCount(std::int64_t board);
    ScorePage LoadPage(const std::string& leaderboardId, LeaderboardStart start, int rowCount);
    std::optional<StoredGame> FindGame(const std::string& filename);
    SavedGameMetadata Describe(const std::string& filename, const StoredGame& game, bool open) const;
    SavedGameMetadata Open(const std::string& filename, ConflictResolutionStrategy strategy);
    void SignIn(bool outcome, SignInCallback callback);
    void Answer(std::function<void()> completion);

    std::int64_t NowMs() const;

    std::function<std::int64_t()> clock; // empty: the system clock
    SqliteDatabase database;
    PlayerProfile profile;
    std::int64_t playerKey = 0;
    ClientConfiguration configuration;
    FaultPlan faults;
    CompletionQueue completions;
    LeaderboardScreen leaderboardScreen;
    std::mt19937_64 idSource;
    bool signedIn = false;
};

} // namespace Sdk::GameServices
