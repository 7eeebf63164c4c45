/*
 * Drives EmbeddedGameServices through its public calls: sign-in, leaderboards, saved games,
 * injected faults and the leaderboard screen. The fixture gives the services of one test the same
 * temporary folder, so they see each other's scores and saves, and the profile name decides which
 * player each one is. Answers are delivered by Pump, so the helpers send a request and then pump
 * until its callback has filled an optional. A service is initialised first and signed in second,
 * because score and save requests are refused before that.
 */
#include "sdk/gameservices/EmbeddedGameServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "support/TempFolder.h"

using namespace Sdk::GameServices;

namespace {

constexpr const char* Board = "CgkIboardXXXXXXXXX";

class EmbeddedGameServicesTest : public ::testing::Test {
protected:
    // Returns an initialised but signed-out service. With savedGames false, saved-game requests
    // answer Unsupported.
    std::unique_ptr<EmbeddedGameServices> Make(const std::string& profile = "Player", bool savedGames = true) {
        auto services = std::make_unique<EmbeddedGameServices>(folder.Path(), profile);
        services->Initialize(ClientConfiguration{savedGames});
        return services;
    }

    std::unique_ptr<EmbeddedGameServices> MakeSignedIn(const std::string& profile = "Player") {
        auto services = Make(profile);
        bool ok = false;
        services->AuthenticateSilently([&](bool success) { ok = success; });
        // One pump is enough because no FaultPlan has been set to delay the answer. The callback
        // writes to the local `ok`, so it has to run before this returns.
        services->Pump();
        EXPECT_TRUE(ok);
        return services;
    }

    // Pumps until the answer arrives; bounded so a lost answer fails instead of hanging.
    template <class T>
    static T Await(IGameServices& services, std::optional<T>& answer) {
        for (int frame = 0; frame < 20 && !answer; ++frame) services.Pump();
        EXPECT_TRUE(answer.has_value()) << "no answer within 20 frames";
        // After a timeout the test is already marked as failed and carries on with a default T, so
        // later checks may fail as well.
        return answer.value_or(T{});
    }

    static bool Report(IGameServices& services, std::int64_t value, const std::string& board = Board) {
        std::optional<bool> answer;
        services.ReportScore(value, board, [&](bool ok) { answer = ok; });
        return Await(services, answer);
    }

    // Collection and time span are fixed to Public and AllTime; a test that needs another
    // collection calls LoadScores itself.
    static ScorePage Load(IGameServices& services, int rows, LeaderboardStart start = LeaderboardStart::PlayerCentered,
                          const std::string& board = Board) {
        std::optional<ScorePage> answer;
        services.LoadScores(board, start, rows, LeaderboardCollection::Public, LeaderboardTimeSpan::AllTime,
                            [&](const ScorePage& page) { answer = page; });
        return Await(services, answer);
    }

    // Joins name and rank, as in "Bob#1", so that one comparison covers who is on the page, in
    // what order and with which ranks.
    static std::vector<std::string> Names(const ScorePage& page) {
        std::vector<std::string> names;
        for (const auto& score : page.Scores) names.push_back(score.PlayerName + "#" + std::to_string(score.Rank));
        return names;
    }

    // googletest builds a new fixture for each test, so this is shared within a test but not
    // between tests. Services are locals of the test body and are destroyed before it.
    TestSupport::TempFolder folder;
};

TEST_F(EmbeddedGameServicesTest, AnswersArriveAtALaterPumpNeverInsideTheCall) {
    auto services = Make();
    FaultPlan slow;
    // A delay of 3 makes the answer due at the third pump, so it is still pending after two.
    slow.DelayFrames = 3;
    services->SetFaults(slow);
    bool answered = false;
    services->Authenticate([&](bool) { answered = true; });
    EXPECT_FALSE(answered);
    services->Pump();
    services->Pump();
    EXPECT_FALSE(answered);
    services->Pump();
    EXPECT_TRUE(answered);
}

TEST_F(EmbeddedGameServicesTest, SignInOutcomesFollowTheirScriptsAndTheLastRepeats) {
    auto services = Make();
    FaultPlan script;
    // The two scripts advance separately, one entry per attempt. After its last entry a script
    // keeps giving that entry: the silent one yields true, false, false, false over four attempts.
    script.SignInOutcomes = {false, true, false};
    script.SilentSignInOutcomes = {true, false};
    services->SetFaults(script);
    std::vector<bool> interactive, silent, authenticatedAfter;
    for (int attempt = 0; attempt < 4; ++attempt) {
        services->Authenticate([&](bool ok) {
            interactive.push_back(ok);
            // Read inside the callback, so the signed-in state must already match the answer when
            // the answer is delivered.
            authenticatedAfter.push_back(services->IsAuthenticated());
        });
        services->Pump();
        services->AuthenticateSilently([&](bool ok) {
            silent.push_back(ok);
            authenticatedAfter.push_back(services->IsAuthenticated());
        });
        services->Pump();
    }
    EXPECT_EQ(interactive, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(silent, (std::vector<bool>{true, false, false, false}));
    // Entries alternate between interactive and silent attempts. The third is true and the fourth
    // false: a failed silent sign-in signs out a player who was signed in.
    EXPECT_EQ(authenticatedAfter, (std::vector<bool>{false, true, true, false, false, false, false, false}));
    EXPECT_FALSE(services->LocalPlayer().has_value());
}

TEST_F(EmbeddedGameServicesTest, KeepsTheBestScoreAndRanksTiesByWhoReachedThemFirst) {
    auto alice = MakeSignedIn("Alice");
    auto bob = MakeSignedIn("Bob");
    auto carol = MakeSignedIn("Carol");
    EXPECT_TRUE(Report(*bob, 10));   // Bob reaches 10 first
    EXPECT_TRUE(Report(*alice, 10)); // Alice ties later
    EXPECT_TRUE(Report(*carol, 4));
    EXPECT_TRUE(Report(*carol, 2)); // lower: ignored
    // A lower score is still answered with true, but the stored best of 4 stays.
    EXPECT_EQ(Load(*carol, 1).PlayerScore->Value, 4);

    const auto page = Load(*alice, 5, LeaderboardStart::TopScores);
    EXPECT_EQ(Names(page), (std::vector<std::string>{"Bob#1", "Alice#2", "Carol#3"}));
    EXPECT_EQ(page.ApproximateCount, 3u);
    EXPECT_EQ(page.PlayerScore->Rank, 2);

    EXPECT_TRUE(Report(*carol, 12)); // overtakes both
    // Carol's 12 beats both tens, which moves Bob to rank 2 and Alice to rank 3.
    EXPECT_EQ(Load(*carol, 1).PlayerScore->Rank, 1);
    EXPECT_EQ(Load(*alice, 1).PlayerScore->Rank, 3);
    EXPECT_EQ(Load(*alice, 1).ApproximateCount, 3u); // an improvement adds no entry
}

TEST_F(EmbeddedGameServicesTest, PlayerCentredPagesShiftAtTheEndsOfTheBoard) {
    // The seeder is never signed in: SeedScores needs no signed-in player, unlike ReportScore.
    auto seeder = Make("Seeder");
    std::vector<EmbeddedGameServices::SeededScore> players;
    for (int i = 1; i <= 9; ++i) players.push_back({"P" + std::to_string(i), 100 - i * 10}); // P1 90 ... P9 10
    seeder->SeedScores(Board, players);

    struct Case {
        std::string profile;
        int rows;
        std::vector<std::string> expected;
    };
    // The player has (rows - 1) / 2 rows above, and any odd row goes below: 4 rows around P5 means
    // one above and two below. At an end the window slides instead of shrinking, so P9 with 3 rows
    // gets P7 to P9. Asking for 25 rows returns the nine that exist.
    const std::vector<Case> cases = {
        {"P5", 1, {"P5#5"}},
        {"P5", 3, {"P4#4", "P5#5", "P6#6"}},
        {"P5", 4, {"P4#4", "P5#5", "P6#6", "P7#7"}},
        {"P1", 3, {"P1#1", "P2#2", "P3#3"}},
        {"P9", 3, {"P7#7", "P8#8", "P9#9"}},
        {"P2", 25, {"P1#1", "P2#2", "P3#3", "P4#4", "P5#5", "P6#6", "P7#7", "P8#8", "P9#9"}},
    };
    for (const auto& c : cases) {
        // Signing in under a seeded name takes over that player's entry, so the page can be
        // centred on it without reporting a score.
        auto services = MakeSignedIn(c.profile);
        const auto page = Load(*services, c.rows);
        EXPECT_EQ(Names(page), c.expected) << c.profile << " rows " << c.rows;
        // The count covers the whole board, not the rows on this page.
        EXPECT_EQ(page.ApproximateCount, 9u);
        EXPECT_EQ(page.Status, RequestStatus::Success);
    }
}

TEST_F(EmbeddedGameServicesTest, APlayerWithoutAnEntryGetsTheTopOfTheBoardAndNoPlayerScore) {
    auto seeder = Make("Seeder");
    const std::vector<EmbeddedGameServices::SeededScore> players = {{"A", 5}, {"B", 7}};
    seeder->SeedScores(Board, players);
    auto newcomer = MakeSignedIn("Newcomer");
    // The default start is PlayerCentered. With no own row to centre on, the page starts at rank
    // 1, where B's 7 beats A's 5, and the count still includes both.
    const auto page = Load(*newcomer, 1);
    EXPECT_FALSE(page.PlayerScore.has_value());
    EXPECT_EQ(Names(page), (std::vector<std::string>{"B#1"}));
    EXPECT_EQ(page.ApproximateCount, 2u);

    // A board id without entries still gets an answer, with no rows and a count of 0.
    const auto empty = Load(*newcomer, 1, LeaderboardStart::PlayerCentered, "another-board");
    EXPECT_TRUE(empty.Scores.empty());
    EXPECT_EQ(empty.ApproximateCount, 0u);
}

TEST_F(EmbeddedGameServicesTest, RefusesLoadsItCannotServe) {
    auto signedOut = Make();
    EXPECT_EQ(Load(*signedOut, 1).Status, RequestStatus::AuthenticationError);
    // ReportScore answers with a bool only, so the refusal carries no reason, whereas a page has
    // its Status.
    EXPECT_FALSE(Report(*signedOut, 5));

    auto services = MakeSignedIn();
    // Row counts from 1 to 25 are accepted; 0 and 26 are the nearest values outside.
    EXPECT_EQ(Load(*services, 0).Status, RequestStatus::BadInputError);
    EXPECT_EQ(Load(*services, 26).Status, RequestStatus::BadInputError);
    EXPECT_EQ(Load(*services, 1, LeaderboardStart::PlayerCentered, "").Status, RequestStatus::BadInputError);
    std::optional<ScorePage> social;
    services->LoadScores(Board, LeaderboardStart::TopScores, 1, LeaderboardCollection::Social,
                         LeaderboardTimeSpan::AllTime, [&](const ScorePage& page) { social = page; });
    EXPECT_EQ(Await(*services, social).Status, RequestStatus::Unsupported);
}

TEST_F(EmbeddedGameServicesTest, ProfilesPersistByNameAndNamesNeverBecomeSql) {
    // If this text were pasted into a statement, the quote would end the string and the rest would
    // run as SQL. It serves as both profile name and board id, so both paths are tried.
    const std::string hostile = "Robert'); DROP TABLE scores;--";
    std::string id;
    {
        // The inner scope destroys this service before the next is made, so what `again` finds
        // must come from the folder.
        auto services = MakeSignedIn(hostile);
        EXPECT_TRUE(Report(*services, 42, hostile));
        id = services->LocalPlayer()->Id;
        EXPECT_EQ(services->LocalPlayer()->DisplayName, hostile);
    }
    auto again = MakeSignedIn(hostile);
    // The same name gives the same id after a restart, which is what ties the stored score to the
    // player.
    EXPECT_EQ(again->Profile().Id, id);
    const auto page = Load(*again, 1, LeaderboardStart::PlayerCentered, hostile);
    ASSERT_TRUE(page.PlayerScore.has_value());
    EXPECT_EQ(page.PlayerScore->Value, 42);
    EXPECT_NE(MakeSignedIn("Someone else")->Profile().Id, id);

    // The constructor itself checks the profile name. Names have 1 to 64 bytes, so lengths 0 and
    // 65 are just outside.
    EXPECT_THROW(EmbeddedGameServices(folder.Path(), ""), std::invalid_argument);
    EXPECT_THROW(EmbeddedGameServices(folder.Path(), std::string(65, 'x')), std::invalid_argument);
}

TEST_F(EmbeddedGameServicesTest, SeedingMatchesPlayersByNameAndKeepsTheirBest) {
    auto services = MakeSignedIn("Me");
    EXPECT_TRUE(Report(*services, 30));
    // "Me" already holds 30, so the seeded 10 must meet that entry and lose to it rather than add
    // a second one.
    const std::vector<EmbeddedGameServices::SeededScore> first = {{"Ann", 50}, {"Me", 10}};
    services->SeedScores(Board, first);
    // Seeding the same list twice must not duplicate rows.
    services->SeedScores(Board, first);
    const std::vector<EmbeddedGameServices::SeededScore> second = {{"Ann", 70}};
    services->SeedScores(Board, second);

    const auto page = Load(*services, 25, LeaderboardStart::TopScores);
    // Two entries remain: Ann, raised from 50 to 70 by the second list, and Me, still at 30.
    EXPECT_EQ(page.ApproximateCount, 2u);
    ASSERT_EQ(page.Scores.size(), 2u);
    EXPECT_EQ(page.Scores[0].Value, 70);
    EXPECT_EQ(page.PlayerScore->Value, 30);
}

TEST_F(EmbeddedGameServicesTest, SavedGameRoundTripWithPlayedTime) {
    auto services = MakeSignedIn();
    std::optional<SavedGameMetadata> opened;
    // Opening a name that has no save succeeds and gives an open handle with zero played time and
    // no bytes.
    services->OpenWithAutomaticConflictResolution("slot-1", DataSource::ReadCacheOrNetwork,
                                                  ConflictResolutionStrategy::UseLongestPlaytime,
                                                  [&](RequestStatus status, const SavedGameMetadata& game) {
                                                      EXPECT_EQ(status, RequestStatus::Success);
                                                      opened = game;
                                                  });
    auto game = Await(*services, opened);
    EXPECT_TRUE(game.IsOpen);
    EXPECT_EQ(game.TotalTimePlayed.count(), 0);

    std::optional<std::vector<std::uint8_t>> fresh;
    services->ReadBinaryData(game, [&](RequestStatus, const std::vector<std::uint8_t>& data) { fresh = data; });
    EXPECT_TRUE(Await(*services, fresh).empty());

    std::optional<SavedGameMetadata> written;
    // The update holds the played time and then an optional description, left unset here.
    services->CommitUpdate(game, SavedGameMetadataUpdate{std::chrono::milliseconds(640000), {}}, {1, 2, 3},
                           [&](RequestStatus status, const SavedGameMetadata& m) {
                               EXPECT_EQ(status, RequestStatus::Success);
                               written = m;
                           });
    const auto after = Await(*services, written);
    // The handle returned by a commit is closed, so a further commit needs another open.
    EXPECT_FALSE(after.IsOpen);
    EXPECT_EQ(after.TotalTimePlayed.count(), 640000);
    EXPECT_NE(after.ToString().find("slot-1"), std::string::npos);

    // A commit through a closed handle is refused.
    std::optional<RequestStatus> refused;
    services->CommitUpdate(after, {}, {9}, [&](RequestStatus status, const SavedGameMetadata&) { refused = status; });
    EXPECT_EQ(Await(*services, refused), RequestStatus::BadInputError);

    // `opened` still holds the first handle. Without the reset, Await would return that one at
    // once and never pump for the new answer.
    opened.reset();
    // A second service for the same profile has to find the save in the shared folder.
    auto reopen = MakeSignedIn();
    reopen->OpenWithAutomaticConflictResolution("slot-1", DataSource::ReadNetworkOnly,
                                                ConflictResolutionStrategy::UseLongestPlaytime,
                                                [&](RequestStatus, const SavedGameMetadata& m) { opened = m; });
    game = Await(*reopen, opened);
    EXPECT_EQ(game.TotalTimePlayed.count(), 640000);
    std::optional<std::vector<std::uint8_t>> bytes;
    reopen->ReadBinaryData(game, [&](RequestStatus, const std::vector<std::uint8_t>& data) { bytes = data; });
    // The bytes are still 1, 2, 3, so the refused commit of 9 left the save as it was.
    EXPECT_EQ(Await(*reopen, bytes), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(EmbeddedGameServicesTest, StaleCommitsAreResolvedAtTheNextOpenByLongestPlayedTime) {
    // Both use the default profile, so this is one player on two devices.
    auto deviceA = MakeSignedIn();
    auto deviceB = MakeSignedIn();
    auto open = [](IGameServices& services) {
        std::optional<SavedGameMetadata> opened;
        services.OpenWithAutomaticConflictResolution("shared", DataSource::ReadCacheOrNetwork,
                                                     ConflictResolutionStrategy::UseLongestPlaytime,
                                                     [&](RequestStatus, const SavedGameMetadata& m) { opened = m; });
        return Await(services, opened);
    };
    // Each commit writes a single marker byte, which later tells whose copy won.
    auto commit = [](IGameServices& services, const SavedGameMetadata& game, long long playedMs, std::uint8_t byte) {
        std::optional<RequestStatus> status;
        services.CommitUpdate(game, SavedGameMetadataUpdate{std::chrono::milliseconds(playedMs), {}}, {byte},
                              [&](RequestStatus s, const SavedGameMetadata&) { status = s; });
        return Await(services, status);
    };
    // Both handles are taken before either commit, so deviceB later commits on top of a version
    // that deviceA has already replaced.
    const auto a = open(*deviceA);
    const auto b = open(*deviceB); // same version as a
    EXPECT_EQ(commit(*deviceA, a, 1000, 0xA), RequestStatus::Success);
    // The stale commit answers Success too. The conflict is settled when the save is next opened,
    // where 5000 ms beats 1000 ms.
    EXPECT_EQ(commit(*deviceB, b, 5000, 0xB), RequestStatus::Success); // stale: kept aside

    // Opened on deviceA, whose own copy lost, so it must receive the bytes of the other device.
    const auto resolved = open(*deviceA);
    EXPECT_EQ(resolved.TotalTimePlayed.count(), 5000);
    std::optional<std::vector<std::uint8_t>> bytes;
    deviceA->ReadBinaryData(resolved, [&](RequestStatus, const std::vector<std::uint8_t>& d) { bytes = d; });
    EXPECT_EQ(Await(*deviceA, bytes), (std::vector<std::uint8_t>{0xB}));
}

TEST_F(EmbeddedGameServicesTest, SavedGameFaultsAndRefusals) {
    auto services = MakeSignedIn();
    // Returns just the status of an open, for names and services that are expected to be refused.
    auto openStatus = [&](IGameServices& s, const std::string& name) {
        std::optional<RequestStatus> status;
        s.OpenWithAutomaticConflictResolution(name, DataSource::ReadCacheOrNetwork,
                                              ConflictResolutionStrategy::UseLongestPlaytime,
                                              [&](RequestStatus st, const SavedGameMetadata&) { status = st; });
        return Await(s, status);
    };
    EXPECT_EQ(openStatus(*services, "../escape"), RequestStatus::BadInputError);
    // This service is signed out as well, so Unsupported takes precedence over
    // AuthenticationError. The temporary lives until the end of the full expression, which is long
    // enough for openStatus to pump it.
    EXPECT_EQ(openStatus(*Make("Player", false), "slot"), RequestStatus::Unsupported);
    EXPECT_EQ(openStatus(*Make("Signed out"), "slot"), RequestStatus::AuthenticationError);

    // A handle that never opened cannot be read.
    std::optional<RequestStatus> readStatus;
    services->ReadBinaryData(SavedGameMetadata{},
                             [&](RequestStatus s, const std::vector<std::uint8_t>&) { readStatus = s; });
    EXPECT_EQ(Await(*services, readStatus), RequestStatus::BadInputError);

    std::optional<SavedGameMetadata> opened;
    services->OpenWithAutomaticConflictResolution("slot", DataSource::ReadCacheOrNetwork,
                                                  ConflictResolutionStrategy::UseLongestPlaytime,
                                                  [&](RequestStatus, const SavedGameMetadata& m) { opened = m; });
    const auto game = Await(*services, opened);
    FaultPlan failing;
    failing.ReadFailure = RequestStatus::NetworkError;
    failing.CommitFailure = RequestStatus::TimeoutError;
    // The faults are set after the open, so the handle is good and the plan alone decides the two
    // answers below.
    services->SetFaults(failing);
    // Cleared because it still holds the earlier BadInputError, which Await would return without
    // pumping.
    readStatus.reset();
    services->ReadBinaryData(game, [&](RequestStatus s, const std::vector<std::uint8_t>&) { readStatus = s; });
    EXPECT_EQ(Await(*services, readStatus), RequestStatus::NetworkError);
    std::optional<RequestStatus> commitStatus;
    services->CommitUpdate(game, {}, {1}, [&](RequestStatus s, const SavedGameMetadata&) { commitStatus = s; });
    EXPECT_EQ(Await(*services, commitStatus), RequestStatus::TimeoutError);
    EXPECT_EQ(RequestStatusName(RequestStatus::TimeoutError), "TimeoutError");
}

TEST_F(EmbeddedGameServicesTest, LeaderboardScreenGoesToThePresenterAndTheLog) {
    std::vector<std::string> lines;
    Engine::Log::SetStderrEnabled(false);
    // The observer takes lines of every level, so an additional log line during the test would
    // break the exact comparison at the end.
    const int observer =
        Engine::Log::AddObserver([&](Engine::LogLevel, std::string_view text) { lines.emplace_back(text); });
    auto services = Make();
    std::vector<std::optional<std::string>> shown;
    services->SetLeaderboardScreenPresenter([&](const std::optional<std::string>& id) { shown.push_back(id); });
    services->ShowLeaderboardUI(std::nullopt); // signed out: refused
    bool ok = false;
    services->Authenticate([&](bool success) { ok = success; });
    services->Pump();
    // The presenter and the log are reached inside the call; no pump follows before the results
    // are compared.
    services->ShowLeaderboardUI(std::string(Board));
    services->ShowLeaderboardUI(std::nullopt);
    // Undone before ASSERT_TRUE, which returns from the test on failure and would leave the
    // observer with a reference to the dead `lines`.
    Engine::Log::RemoveObserver(observer);
    Engine::Log::SetStderrEnabled(true);

    ASSERT_TRUE(ok);
    // The signed-out attempt logged a refusal but did not reach the presenter. An empty optional
    // means all boards.
    EXPECT_EQ(shown, (std::vector<std::optional<std::string>>{std::string(Board), std::nullopt}));
    EXPECT_EQ(lines, (std::vector<std::string>{"Leaderboard screen needs a signed-in player",
                                               std::string("Leaderboard screen: ") + Board,
                                               "Leaderboard screen: all boards"}));
}

} // namespace
