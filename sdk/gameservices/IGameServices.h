#pragma once

// Game-services SDK, as the game calls it: sign-in, leaderboards, cloud saved games. Each backend's
// header lists what it implements and what it lacks; GameServiceRules.h holds the limits they share.
//
// Threading: every call and every completion belongs to the frame thread. A call does its work
// at once and queues its answer; the owner calls Pump() once per frame, before the frame's
// handlers, so an answer always reaches its caller in a later frame than the call.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sdk/gameservices/FaultPlan.h"
#include "sdk/gameservices/LeaderboardTypes.h"
#include "sdk/gameservices/RequestStatus.h"
#include "sdk/gameservices/SavedGameTypes.h"

namespace Sdk::GameServices {

struct ClientConfiguration {
    bool EnableSavedGames = false; // without it every saved-game request answers Unsupported
};

struct PlayerProfile {
    std::string Id;
    std::string DisplayName;
};

class IGameServices {
public:
    using SignInCallback = std::function<void(bool success)>;
    using ReportCallback = std::function<void(bool success)>;
    using ScoresCallback = std::function<void(const ScorePage& page)>;
    using OpenCallback = std::function<void(RequestStatus status, const SavedGameMetadata& game)>;
    using ReadCallback = std::function<void(RequestStatus status, const std::vector<std::uint8_t>& data)>;
    using CommitCallback = std::function<void(RequestStatus status, const SavedGameMetadata& game)>;
    using ScreenPresenter = std::function<void(const std::optional<std::string>& leaderboardId)>;

    virtual ~IGameServices() = default;

    virtual void Initialize(const ClientConfiguration& configuration) = 0;

    // Sign-in. The interactive form may show the service's own screen; the silent one never does.
    virtual void Authenticate(SignInCallback callback) = 0;
    virtual void AuthenticateSilently(SignInCallback callback) = 0;
    virtual bool IsAuthenticated() const = 0;
    // The signed-in player, or empty while nobody is signed in.
    virtual std::optional<PlayerProfile> LocalPlayer() const = 0;

    // Leaderboards. A board exists from its first reported score.
    virtual void ReportScore(std::int64_t value, const std::string& leaderboardId, ReportCallback callback) = 0;
    // rowCount 1..25. A player-centred page of a board without the player starts at the top.
    virtual void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rowCount,
                            LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                            ScoresCallback callback) = 0;
    // All boards when the id is empty.
    virtual void ShowLeaderboardUI(const std::optional<std::string>& leaderboardId) = 0;
    virtual void SetLeaderboardScreenPresenter(ScreenPresenter presenter) = 0;

    // Saved games of the local player. A name is 1..100 of [A-Za-z0-9-._~]; an open creates an
    // empty game under a new name. Read and commit need an open handle; a commit closes it.
    virtual void OpenWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                                     ConflictResolutionStrategy strategy, OpenCallback callback) = 0;
    virtual void ReadBinaryData(const SavedGameMetadata& game, ReadCallback callback) = 0;
    virtual void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                              std::vector<std::uint8_t> data, CommitCallback callback) = 0;

    // Delivers the answers now due; returns how many ran.
    virtual std::size_t Pump() = 0;
    // Replaces the fault plan for the calls that follow.
    virtual void SetFaults(FaultPlan plan) = 0;
};

} // namespace Sdk::GameServices
