/*
 * Runs one set of tests against whichever backend the Backend parameter supplies. SetUp makes a
 * new World for each test, and Device and SignedIn take services from it that share its data, so a
 * test can play several players or one player on two devices. Static helpers turn a callback
 * request into a plain call by pumping until the answer is in. The tests use services through
 * IGameServices alone, which lets backends with a worker thread take part. Score and save requests
 * succeed only after Initialize and a sign-in.
 */
#pragma once

// What every game-services backend does alike, as one parameterised suite. Include this header in
// exactly one file per test program and instantiate GameServicesConformance there with the backend's
// world, e.g. INSTANTIATE_TEST_SUITE_P(Embedded, GameServicesConformance, BackendOf<EmbeddedWorld>("Embedded"),
// BackendName).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sdk/gameservices/IGameServices.h"
#include "support/PumpUntilAnswered.h"
#include "support/TempFolder.h"

namespace Conformance {

using namespace Sdk::GameServices;

// One service that several players and devices share.
class World {
public:
    // The fixture destroys its world through a World pointer, so the destructor has to be virtual
    // for the derived part to be destroyed.
    virtual ~World() = default;
    // A fresh backend for the player named `profile`; the same profile twice is one player on two devices.
    virtual std::unique_ptr<IGameServices> Device(const std::string& profile) = 0;

protected:
    // Where the world's devices keep their files.
    TestSupport::TempFolder folder;
};

// Holds a factory, not a finished World, because googletest keeps parameter values across tests
// while each test needs a world without earlier data.
struct Backend {
    // Only the pointer is stored, so the text must outlive the test run, as a string literal does.
    const char* Name;
    std::function<std::unique_ptr<World>()> Make;
};

// The suite's parameter for the backend whose world is W.
template <class W>
auto BackendOf(const char* name) {
    // The lambda's unique_ptr<W> converts to unique_ptr<World>, so W must derive publicly from
    // World and have a default constructor.
    return ::testing::Values(Backend{name, [] { return std::make_unique<W>(); }});
}

// googletest makes this part of the test's name, so it may contain only letters, digits and
// underscores and must be unique within the instantiation.
inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) { return info.param.Name; }

constexpr const char* Board = "CgkIconformance";
constexpr const char* SaveName = "GpgCloudSaveSystem-savedata";

class GameServicesConformance : public ::testing::TestWithParam<Backend> {
protected:
    // Scores left by an earlier test would shift ranks and counts, hence a new world for each
    // test.
    void SetUp() override { world = GetParam().Make(); }

    // Returns an initialised but signed-out service. Two calls with the same profile give two
    // devices of one player.
    std::unique_ptr<IGameServices> Device(const std::string& profile, bool savedGames = true) {
        auto services = world->Device(profile);
        services->Initialize(ClientConfiguration{savedGames});
        return services;
    }

    std::unique_ptr<IGameServices> SignedIn(const std::string& profile) {
        auto services = Device(profile);
        // A failed sign-in marks the test as failed, but the service is still returned and the
        // test goes on.
        EXPECT_TRUE(SignIn(*services));
        return services;
    }

    // Pumps frames until the answer is in; real time is allowed for backends with a worker, bounded.
    template <class T>
    static T Await(IGameServices& services, std::optional<T>& answer) {
        EXPECT_TRUE(TestSupport::PumpUntilAnswered(services, answer)) << "no answer within 10 s";
        // T must be copyable and have a default value, since a default T is returned after a
        // timeout. Opened and the pair used in Read meet both needs.
        return answer.value_or(T{});
    }

    static bool SignIn(IGameServices& services, bool silent = false) {
        std::optional<bool> answer;
        // Both sign-in calls answer with a bool, so one callback serves either path.
        auto callback = [&](bool ok) { answer = ok; };
        if (silent) services.AuthenticateSilently(callback);
        else services.Authenticate(callback);
        return Await(services, answer);
    }

    static bool Report(IGameServices& services, std::int64_t value, const std::string& board = Board) {
        std::optional<bool> answer;
        services.ReportScore(value, board, [&](bool ok) { answer = ok; });
        return Await(services, answer);
    }

    // Board and time span are fixed; the collection can be varied so that a test can ask for one
    // that is refused.
    static ScorePage Load(IGameServices& services, int rows, LeaderboardStart start = LeaderboardStart::PlayerCentered,
                          LeaderboardCollection collection = LeaderboardCollection::Public) {
        std::optional<ScorePage> answer;
        services.LoadScores(Board, start, rows, collection, LeaderboardTimeSpan::AllTime,
                            [&](const ScorePage& page) { answer = page; });
        return Await(services, answer);
    }

    // "name:value#rank" per row, best first.
    static std::vector<std::string> Rows(const ScorePage& page) {
        std::vector<std::string> rows;
        for (const auto& score : page.Scores)
            rows.push_back(score.PlayerName + ":" + std::to_string(score.Value) + "#" + std::to_string(score.Rank));
        return rows;
    }

    // Keeps the status and handle of one answer together, so a single optional marks the arrival
    // of both. Commit answers with it too.
    struct Opened {
        RequestStatus Status;
        SavedGameMetadata Game;
    };

    // The save name is fixed, so two services of the same player open the same save.
    static Opened Open(IGameServices& services) {
        std::optional<Opened> answer;
        services.OpenWithAutomaticConflictResolution(SaveName, DataSource::ReadCacheOrNetwork,
                                                     ConflictResolutionStrategy::UseLongestPlaytime,
                                                     [&](RequestStatus status, const SavedGameMetadata& game) {
                                                         answer = Opened{status, game};
                                                     });
        return Await(services, answer);
    }

    // Checks the status itself and returns the bytes whatever it was. A caller that expects a
    // refusal passes that status and ignores the result.
    static std::vector<std::uint8_t> Read(IGameServices& services, const SavedGameMetadata& game,
                                          RequestStatus expected = RequestStatus::Success) {
        std::optional<std::pair<RequestStatus, std::vector<std::uint8_t>>> answer;
        services.ReadBinaryData(game, [&](RequestStatus status, const std::vector<std::uint8_t>& data) {
            answer = std::make_pair(status, data);
        });
        auto result = Await(services, answer);
        EXPECT_EQ(result.first, expected) << RequestStatusName(result.first);
        return result.second;
    }

    // `played` is the save's new total, not an amount to add: a save at 20 minutes committed with
    // 30 reads back as 30. The returned Game is the handle as it is after the commit.
    static Opened Commit(IGameServices& services, const SavedGameMetadata& game, std::vector<std::uint8_t> data,
                         std::chrono::milliseconds played, std::optional<std::string> description = std::nullopt) {
        std::optional<Opened> answer;
        services.CommitUpdate(game, SavedGameMetadataUpdate{played, std::move(description)}, std::move(data),
                              [&](RequestStatus status, const SavedGameMetadata& written) {
                                  answer = Opened{status, written};
                              });
        return Await(services, answer);
    }

    // Services are locals of the test bodies, so they are destroyed before the world and the
    // folder it owns.
    std::unique_ptr<World> world;
};

TEST_P(GameServicesConformance, SignInNamesTheLocalPlayerAndFaultsDecideTheOutcome) {
    auto services = Device("Ann");
    EXPECT_FALSE(services->IsAuthenticated());
    EXPECT_FALSE(services->LocalPlayer().has_value());
    ASSERT_TRUE(SignIn(*services));
    EXPECT_TRUE(services->IsAuthenticated());
    ASSERT_TRUE(services->LocalPlayer().has_value());
    EXPECT_EQ(services->LocalPlayer()->DisplayName, "Ann");
    EXPECT_FALSE(services->LocalPlayer()->Id.empty());
    // Signing in silently while already signed in succeeds as well.
    EXPECT_TRUE(SignIn(*services, true));

    FaultPlan plan;
    // The script starts with the next silent attempt: the first fails and also ends the current
    // sign-in, and the second signs the player in again.
    plan.SilentSignInOutcomes = {false, true};
    services->SetFaults(plan);
    EXPECT_FALSE(SignIn(*services, true));
    EXPECT_FALSE(services->IsAuthenticated());
    EXPECT_TRUE(SignIn(*services, true));
}

TEST_P(GameServicesConformance, AnswersNeverArriveInsideTheCall) {
    auto services = SignedIn("Ann");
    bool reported = false;
    // The answer is not awaited here, so a second request goes out while this one may still be
    // pending.
    services->ReportScore(2, Board, [&](bool) { reported = true; });
    EXPECT_FALSE(reported);
    std::optional<bool> second;
    services->ReportScore(4, Board, [&](bool ok) { second = ok; });
    EXPECT_TRUE(Await(*services, second));
    // Only the second answer was waited for, yet the first must have been delivered by then too.
    EXPECT_TRUE(reported);
}

TEST_P(GameServicesConformance, PlayersShareOneBoardRankedByBestThenFirstReached) {
    auto ann = SignedIn("Ann");
    auto bob = SignedIn("Bob");
    auto cid = SignedIn("Cid");
    // The order of these reports matters: Ann reaches 10 before Cid, and that alone decides their
    // tie.
    EXPECT_TRUE(Report(*ann, 10));
    EXPECT_TRUE(Report(*bob, 20));
    EXPECT_TRUE(Report(*cid, 10)); // ties Ann, reached later
    EXPECT_TRUE(Report(*ann, 4));  // lower: Ann keeps 10

    ScorePage seenByCid = Load(*cid, 3);
    EXPECT_EQ(seenByCid.Status, RequestStatus::Success);
    EXPECT_EQ(seenByCid.ApproximateCount, 3u);
    // Equal scores get different ranks, 2 and 3, not a shared one. Cid is last, so the page of
    // three slides up to cover the whole board.
    EXPECT_EQ(Rows(seenByCid), (std::vector<std::string>{"Bob:20#1", "Ann:10#2", "Cid:10#3"}));
    ASSERT_TRUE(seenByCid.PlayerScore.has_value());
    EXPECT_EQ(seenByCid.PlayerScore->Rank, 3);
    EXPECT_EQ(seenByCid.PlayerScore->Value, 10);
    EXPECT_EQ(seenByCid.PlayerScore->PlayerId, cid->LocalPlayer()->Id);

    // A centred page of one row is the player's own row, not the top of the board.
    ScorePage one = Load(*ann, 1);
    EXPECT_EQ(Rows(one), (std::vector<std::string>{"Ann:10#2"}));

    ScorePage top = Load(*cid, 1, LeaderboardStart::TopScores);
    EXPECT_EQ(Rows(top), (std::vector<std::string>{"Bob:20#1"}));
    // The player's own score comes with the page even when the page does not show it: Cid is
    // third, and the single row is Bob's.
    ASSERT_TRUE(top.PlayerScore.has_value());
    EXPECT_EQ(top.PlayerScore->Rank, 3);
}

TEST_P(GameServicesConformance, PlayerWithoutEntryGetsTheTopAndNoOwnRow) {
    auto ann = SignedIn("Ann");
    auto newcomer = SignedIn("Newcomer");
    EXPECT_TRUE(Report(*ann, 6));
    // Five rows are asked for and one exists, so the page is simply shorter.
    ScorePage page = Load(*newcomer, 5);
    EXPECT_EQ(page.Status, RequestStatus::Success);
    EXPECT_FALSE(page.PlayerScore.has_value());
    EXPECT_EQ(page.ApproximateCount, 1u);
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"Ann:6#1"}));
}

TEST_P(GameServicesConformance, ScoresAbove2To53StayExact) {
    // A double cannot hold 2^53 + 1 and rounds it to 2^53. A backend that passes scores through
    // one would make Bob tie with Ann, and Ann would lead for having been first.
    constexpr std::int64_t TwoTo53 = std::int64_t{1} << 53;
    auto ann = SignedIn("Ann");
    auto bob = SignedIn("Bob");
    EXPECT_TRUE(Report(*ann, TwoTo53));
    EXPECT_TRUE(Report(*bob, TwoTo53 + 1));
    EXPECT_TRUE(Report(*ann, TwoTo53 - 1)); // below its best: nothing changes
    ScorePage page = Load(*ann, 2);
    ASSERT_EQ(page.Scores.size(), 2u);
    EXPECT_EQ(page.Scores[0].Value, TwoTo53 + 1);
    EXPECT_EQ(page.Scores[1].Value, TwoTo53);
    // Ann's later, lower report is one below 2^53 and must cost her neither her value nor her
    // rank.
    EXPECT_EQ(page.PlayerScore->Rank, 2);
}

TEST_P(GameServicesConformance, RequestsNeedASignedInPlayerAndValidInput) {
    auto services = Device("Ann");
    // The same calls are made before and after the sign-in, so first the missing player and then
    // the input decides the answer.
    EXPECT_FALSE(Report(*services, 2));
    EXPECT_EQ(Load(*services, 1).Status, RequestStatus::AuthenticationError);
    EXPECT_EQ(Open(*services).Status, RequestStatus::AuthenticationError);
    ASSERT_TRUE(SignIn(*services));
    EXPECT_EQ(Load(*services, 0).Status, RequestStatus::BadInputError);
    EXPECT_EQ(Load(*services, 26).Status, RequestStatus::BadInputError);
    EXPECT_EQ(Load(*services, 1, LeaderboardStart::PlayerCentered, LeaderboardCollection::Social).Status,
              RequestStatus::Unsupported);
    // An empty board id is answered with false, as ReportScore has no status to return.
    EXPECT_FALSE(Report(*services, 2, ""));

    // Sign-in works with saved games turned off at Initialize; the open is then answered with
    // Unsupported.
    auto withoutSaves = Device("Ann", false);
    ASSERT_TRUE(SignIn(*withoutSaves));
    EXPECT_EQ(Open(*withoutSaves).Status, RequestStatus::Unsupported);
}

TEST_P(GameServicesConformance, SavedGameRoundTripsBytesPlayedTimeAndDescription) {
    auto services = SignedIn("Ann");
    Opened fresh = Open(*services);
    ASSERT_EQ(fresh.Status, RequestStatus::Success);
    EXPECT_TRUE(fresh.Game.IsOpen);
    EXPECT_EQ(fresh.Game.TotalTimePlayed.count(), 0);
    EXPECT_TRUE(Read(*services, fresh.Game).empty());

    // The bytes include 0 and 255, so a backend that treats a save as text or stops at a zero byte
    // fails here.
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 250, 255, 7};
    // 600000 ms plus 40700 ms gives the 640700 checked below. The last 700 ms show that the time
    // is not cut to whole seconds.
    Opened written = Commit(*services, fresh.Game, bytes, std::chrono::minutes(10) + std::chrono::milliseconds(40700),
                            "ten minutes");
    ASSERT_EQ(written.Status, RequestStatus::Success);
    EXPECT_FALSE(written.Game.IsOpen);

    // A commit closes the handle; reads and commits need an open one.
    Read(*services, written.Game, RequestStatus::BadInputError);
    EXPECT_EQ(Commit(*services, written.Game, bytes, std::chrono::minutes(11)).Status, RequestStatus::BadInputError);

    // Another device of the same player must see what the first one wrote, including the
    // description.
    auto otherDevice = SignedIn("Ann");
    Opened again = Open(*otherDevice);
    ASSERT_EQ(again.Status, RequestStatus::Success);
    EXPECT_EQ(again.Game.TotalTimePlayed, std::chrono::milliseconds(640700));
    EXPECT_EQ(again.Game.Description, "ten minutes");
    EXPECT_EQ(Read(*otherDevice, again.Game), bytes);
}

TEST_P(GameServicesConformance, TwoDevicesCommittingOneSaveKeepTheLongestPlayed) {
    auto phone = SignedIn("Ann");
    auto tablet = SignedIn("Ann");
    // With different ids the two saves would be separate, and there would be no conflict to
    // settle.
    ASSERT_EQ(phone->LocalPlayer()->Id, tablet->LocalPlayer()->Id);
    const std::vector<std::uint8_t> phoneBytes = {'p'}, tabletBytes = {'t'}, laterBytes = {'l'};

    // Both open the same copy; the phone commits the longer game first, the tablet a shorter one.
    Opened onPhone = Open(*phone), onTablet = Open(*tablet);
    EXPECT_EQ(Commit(*phone, onPhone.Game, phoneBytes, std::chrono::minutes(20)).Status, RequestStatus::Success);
    // The tablet's commit is stale and shorter but still answers Success; that it lost shows at
    // the next open.
    EXPECT_EQ(Commit(*tablet, onTablet.Game, tabletBytes, std::chrono::minutes(5)).Status, RequestStatus::Success);
    Opened settled = Open(*tablet);
    EXPECT_EQ(settled.Game.TotalTimePlayed, std::chrono::minutes(20));
    EXPECT_EQ(Read(*tablet, settled.Game), phoneBytes);

    // From stale handles again, the tablet now played longer: its copy wins.
    onPhone = Open(*phone);
    // Both handles again come from one version, now the settled copy of 20 minutes.
    onTablet = Open(*tablet);
    EXPECT_EQ(Commit(*phone, onPhone.Game, phoneBytes, std::chrono::minutes(21)).Status, RequestStatus::Success);
    EXPECT_EQ(Commit(*tablet, onTablet.Game, laterBytes, std::chrono::minutes(30)).Status, RequestStatus::Success);
    // Opened on the phone this time, whose own 21 minutes give way to the tablet's 30.
    settled = Open(*phone);
    EXPECT_EQ(settled.Game.TotalTimePlayed, std::chrono::minutes(30));
    EXPECT_EQ(Read(*phone, settled.Game), laterBytes);
}

TEST_P(GameServicesConformance, InjectedSavedGameFaultsAnswerTheirStatus) {
    auto services = SignedIn("Ann");
    // Opened before any fault is set, so the handle is good and the plan decides the answers.
    Opened opened = Open(*services);
    FaultPlan plan;
    plan.ReadFailure = RequestStatus::NetworkError;
    plan.CommitFailure = RequestStatus::TimeoutError;
    services->SetFaults(plan);
    Read(*services, opened.Game, RequestStatus::NetworkError);
    EXPECT_EQ(Commit(*services, opened.Game, {1}, std::chrono::seconds(1)).Status, RequestStatus::TimeoutError);
    // Starting from an empty plan drops the read and commit failures, and SetFaults then replaces
    // the earlier plan.
    plan = FaultPlan{};
    plan.OpenFailure = RequestStatus::InternalError;
    services->SetFaults(plan);
    EXPECT_EQ(Open(*services).Status, RequestStatus::InternalError);
}

} // namespace Conformance
