#pragma once

// Game-services backend over the network game service (brevantolmirade-gamed, see docs/service.md).
//
// Implemented:
//  - device sign-in: a device id and secret made on first start and kept, owner-only, in the data
//    folder per profile and service URL; the profile name is the display name; silent sign-in keeps
//    the session token until shortly before it expires and then signs in again without any screen
//  - report a score; one that fails for the network (no answer, 5xx, 429) stays queued on disk and is
//    retried with growing delays, also by later runs; its submission id makes the service apply it once
//  - load a page of scores, player-centred or from the top, with the board's count
//  - the leaderboard screens as a hook (a presenter the window sets; always a log line)
//  - saved games: open, read, commit with played time; the service settles commits from stale handles
//    by the longest played time, at once
//  - requests go one at a time through a transport (NetworkTransport.h): on the desktop the blocking
//    HttpClient on a worker thread of the backend's own, in the browser the page's fetch, whose
//    answers arrive from the page's event loop and never hold up a frame; either way the answers are
//    queued and delivered by Pump on the frame thread, never inside the call
//  - the same fault plan as the embedded backend, applied before any request is sent
// Missing:
//  - friends (Social answers Unsupported), daily and weekly spans (Unsupported), strategies other than
//    the longest played time (Unsupported), achievements and the rest EmbeddedGameServices.h lists
//  - linking a second device to a player (two devices share a player by sharing the credentials file)

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/core/CompletionQueue.h"
#include "sdk/gameservices/IGameServicesBackend.h"
#include "sdk/gameservices/LeaderboardScreen.h"
#include "sdk/gameservices/NetworkTransport.h"

namespace Sdk::GameServices {

struct NetworkOptions {
    std::chrono::milliseconds RequestTimeout{5000};
    std::chrono::milliseconds FirstRetryDelay{2000}; // doubled per failed attempt, with jitter
    std::chrono::milliseconds LongestRetryDelay{std::chrono::minutes(5)};
};

class NetworkGameServices final : public IGameServicesBackend {
public:
    static constexpr std::string_view DefaultProfileName = "Player";
    static constexpr std::size_t MaxPendingScores = 1000; // beyond it the oldest queued score is dropped

    // Throws for a URL that is not http:// or https://, a desktop build without the HTTP client, or
    // a damaged state file.
    NetworkGameServices(std::string serviceUrl, const std::filesystem::path& dataFolder,
                        std::string profileName = std::string(DefaultProfileName), NetworkOptions options = {});
    // The same over a transport of the caller's; serviceUrl names the service in the state file.
    NetworkGameServices(std::unique_ptr<NetworkTransport> transport, std::string serviceUrl,
                        const std::filesystem::path& dataFolder, std::string profileName, NetworkOptions options);
    // Stops the worker; a request in flight ends within the request timeout (in the browser its answer
    // is dropped). Queued scores stay on disk.
    ~NetworkGameServices() override;
    NetworkGameServices(const NetworkGameServices&) = delete;
    NetworkGameServices& operator=(const NetworkGameServices&) = delete;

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

    std::size_t Pump() override;
    void SetFaults(FaultPlan plan) override { faults = std::move(plan); }

    // The board is the service's, shared with every other player: it takes no made-up players.
    bool HasLocalBoard() const override { return false; }
    void SeedScores(const std::string& leaderboardId, std::span<const SeededScore> players) override;
    // In the browser nothing can answer while the frame waits: it returns at once.
    bool WaitIdle(std::chrono::milliseconds timeout) override;
    // Score submissions waiting for a retry.
    std::size_t PendingScores() const;
    // Every queued score is due now, whatever its delay.
    void RetryNow() override;

private:
    class Worker;

    void Answer(std::function<void()> completion);
    void SignIn(bool outcome, bool silent, SignInCallback callback);

    PlayerProfile profile;
    ClientConfiguration configuration;
    FaultPlan faults;
    CompletionQueue completions;
    LeaderboardScreen leaderboardScreen;
    bool signedIn = false;
    std::unique_ptr<Worker> worker;
};

} // namespace Sdk::GameServices
