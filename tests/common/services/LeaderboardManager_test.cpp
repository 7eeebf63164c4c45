/*
 * Checks how a leaderboard manager loads, submits and shows scores against an embedded game
 * service that the fixture activates as the current platform. A test issues a request, pumps the
 * service for a few frames and then looks at what came back. Answers arrive through three
 * channels: the load callbacks, the error messages a recorder picks up from the hub, and the
 * screens the service was asked to present. Faults set on the service decide which sign-in or
 * request fails next.
 */
#include "common/services/LeaderboardManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/core/MessagingHub.h"
#include "common/messages/ErrorModalMessage.h"
#include "sdk/gameservices/EmbeddedGameServices.h"
#include "sdk/gameservices/GameServicesPlatform.h"
#include "support/EngineHarness.h"
#include "support/TempFolder.h"

using namespace Assets::Common::Scripts;
using Managers::LeaderboardManager;
using Sdk::GameServices::EmbeddedGameServices;
using Sdk::GameServices::FaultPlan;
using Sdk::GameServices::GameServicesPlatform;

namespace {

constexpr const char* Board = "CgkIleaderboardXXX";

class ErrorRecorder : public Messaging::IMessagingSubscriber {
public:
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const Messaging::IHubMessage& message) override {
        // A reference cast throws std::bad_cast on any other message type, so the list of
        // subscribed names has to stay limited to this one message.
        const auto& error = dynamic_cast<const Messaging::ErrorModalMessage&>(message);
        received.push_back(error.HeaderKey + "|" + error.MessageKey);
    }
    std::vector<std::string> names{"ErrorModalMessage"};
    std::vector<std::string> received;
};

// A loaded page's board size and the player's place on it.
struct Standing {
    std::uint64_t users;
    std::int32_t rank;
    std::int64_t value;
    // Comparing whole standings lets one EXPECT_EQ cover all three values, and the stream operator
    // below makes a mismatch readable in the test output.
    bool operator==(const Standing&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Standing& s) {
        return out << s.users << " players, the player " << s.rank << " with " << s.value;
    }
};

Standing StandingOf(const Models::LeaderboardPlayerInfo& info) {
    return {info.UsersCount(), info.PlayerScore().Rank, info.PlayerScore().Value};
}

class LeaderboardManagerTest : public ::testing::Test {
protected:
    // The fixture's members, the manager among them, are constructed before this runs, so the
    // manager already exists when the service becomes the active platform.
    void SetUp() override {
        services = std::make_shared<EmbeddedGameServices>(folder.Path(), "Me");
        GameServicesPlatform::Activate(services);
        hub.Subscribe(errors);
        services->SetLeaderboardScreenPresenter(
            [this](const std::optional<std::string>& id) { screens.push_back(id); });
    }
    // Activation goes through a static call, so it is undone here to keep one test's service from
    // reaching the next.
    void TearDown() override { GameServicesPlatform::Deactivate(); }

    void Pump(int frames = 5) {
        for (int i = 0; i < frames; ++i) services->Pump();
    }
    // Each flag queues one failed outcome for its kind of sign-in. A flag left false keeps that
    // list as a new plan has it.
    void SignInFails(bool interactive, bool silent) {
        FaultPlan plan;
        if (interactive) plan.SignInOutcomes = {false};
        if (silent) plan.SilentSignInOutcomes = {false};
        services->SetFaults(plan);
    }
    // Gives an empty optional when the callback has not run within the five pumped frames. The
    // callback writes to a local variable, so it must not be called after this returns.
    std::optional<Models::LeaderboardPlayerInfo> Load() {
        std::optional<Models::LeaderboardPlayerInfo> info;
        manager.LoadLeaderboardValues(Board, 1, [&](const Models::LeaderboardPlayerInfo& answer) { info = answer; });
        Pump();
        return info;
    }

    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    std::shared_ptr<EmbeddedGameServices> services;
    Messaging::MessagingHub hub;
    ErrorRecorder errors;
    LeaderboardManager manager{hub};
    std::vector<std::optional<std::string>> screens;
};

TEST_F(LeaderboardManagerTest, APageWithoutThePlayerGetsASyntheticEntryOnePlacePastTheBoard) {
    auto empty = Load();
    ASSERT_TRUE(empty);
    EXPECT_EQ(StandingOf(*empty), (Standing{0, 1, 0}));

    std::vector<EmbeddedGameServices::SeededScore> others;
    // With 57 other players and none called "Me", the player is placed at 57 + 1 = 58 with a value
    // of 0.
    for (int i = 0; i < 57; ++i) others.push_back({"Other" + std::to_string(i), 100 + i});
    services->SeedScores(Board, others);
    auto absent = Load();
    ASSERT_TRUE(absent);
    EXPECT_EQ(StandingOf(*absent), (Standing{57, 58, 0}));

    // The count is cut to 32 bits before the addition.
    EXPECT_EQ(LeaderboardManager::SyntheticPlayerScore((1ull << 32) + 5).Rank, 6);
}

TEST_F(LeaderboardManagerTest, ThePlayersOwnEntryPassesThroughUnchanged) {
    // Only the 90 beats the player's 40, so the expected place is 2 of 4.
    const std::vector<EmbeddedGameServices::SeededScore> board = {{"A", 90}, {"Me", 40}, {"B", 10}, {"C", 5}};
    services->SeedScores(Board, board);
    auto info = Load();
    ASSERT_TRUE(info);
    EXPECT_EQ(StandingOf(*info), (Standing{4, 2, 40}));
    // Asserted rather than expected, because the next line indexes the first entry.
    ASSERT_EQ(info->Scores().size(), 1u);
    EXPECT_EQ(info->Scores()[0].PlayerName, "Me");
}

TEST_F(LeaderboardManagerTest, AFailedSignInOrAPageThatDoesNotComeNeverCallsTheLoadCallback) {
    FaultPlan silentSignInFails;
    silentSignInFails.SilentSignInOutcomes = {false};
    FaultPlan unreachable;
    unreachable.ScoresFailure = Sdk::GameServices::RequestStatus::NetworkError;
    // The first plan fails before any scores are requested, the second while requesting them; both
    // have to end the same way.
    for (const FaultPlan& plan : {silentSignInFails, unreachable}) {
        services->SetFaults(plan);
        int loaded = 0, failed = 0;
        manager.LoadLeaderboardValues(Board, 1, [&](const Models::LeaderboardPlayerInfo&) { ++loaded; });
        // Only this second call passes a failure callback, hence one failure from two loads. The
        // call without one must simply stay quiet.
        manager.LoadLeaderboardValues(
            Board, 1, [&](const Models::LeaderboardPlayerInfo&) { ++loaded; }, [&] { ++failed; });
        Pump();
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(failed, 1);
        EXPECT_TRUE(errors.received.empty());
    }
}

TEST_F(LeaderboardManagerTest, SubmitScoreLogsTheReportAndIsSilentWhenSignInFails) {
    manager.SubmitScore(Board, 12);
    manager.SubmitScore("", 12); // refused by the service
    Pump();
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Info),
              (std::vector<std::string>{"Score submitted: True", "Score submitted: False"}));
    // Reads the score back through a load, which shows that the refused submission did not disturb
    // the accepted 12.
    EXPECT_EQ(Load()->PlayerScore().Value, 12);

    // Clearing the two earlier lines makes the emptiness check below speak for the failed sign-in
    // alone.
    logs.lines.clear();
    SignInFails(false, true);
    manager.SubmitScore(Board, 40);
    Pump();
    EXPECT_TRUE(logs.lines.empty());
    EXPECT_TRUE(errors.received.empty());
}

TEST_F(LeaderboardManagerTest, ShowingLeaderboardsSignsInFirstAndReportsAFailureOnce) {
    manager.ShowLeaderboard(Board);
    manager.ShowLeaderboards();
    Pump();
    // A single board is presented by its id, while the list of all boards is presented with no id.
    EXPECT_EQ(screens, (std::vector<std::optional<std::string>>{std::string(Board), std::nullopt}));

    screens.clear();
    // Showing a board depends on the interactive sign-in, unlike loading and submitting, whose
    // failures above come from the silent one. That is also the case where the user gets an error
    // message.
    SignInFails(true, false);
    manager.ShowLeaderboard(Board);
    Pump();
    EXPECT_TRUE(screens.empty());
    EXPECT_EQ(errors.received, std::vector<std::string>{"Common.Error|Common.PleaseCheckInternetMessage"});
}

} // namespace
