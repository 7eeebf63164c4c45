#include "common/services/LeaderboardManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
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
        const auto& error = dynamic_cast<const Messaging::ErrorModalMessage&>(message);
        received.push_back(error.HeaderKey + "|" + error.MessageKey);
    }
    std::vector<std::string> names{"ErrorModalMessage"};
    std::vector<std::string> received;
};

class LeaderboardManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        services = std::make_shared<EmbeddedGameServices>(folder.Path(), "Me");
        GameServicesPlatform::Activate(services);
        hub.Subscribe(errors);
        services->SetLeaderboardScreenPresenter(
            [this](const std::optional<std::string>& id) { screens.push_back(id); });
    }
    void TearDown() override { GameServicesPlatform::Deactivate(); }

    void Pump(int frames = 5) {
        for (int i = 0; i < frames; ++i) services->Pump();
    }
    void SignInFails(bool interactive, bool silent) {
        FaultPlan plan;
        if (interactive) plan.SignInOutcomes = {false};
        if (silent) plan.SilentSignInOutcomes = {false};
        services->SetFaults(plan);
    }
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
    EXPECT_EQ(empty->UsersCount(), 0u);
    EXPECT_EQ(empty->PlayerScore().Rank, 1);
    EXPECT_EQ(empty->PlayerScore().Value, 0);

    std::vector<EmbeddedGameServices::SeededScore> others;
    for (int i = 0; i < 57; ++i) others.push_back({"Other" + std::to_string(i), 100 + i});
    services->SeedScores(Board, others);
    auto absent = Load();
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->UsersCount(), 57u);
    EXPECT_EQ(absent->PlayerScore().Rank, 58);
    EXPECT_EQ(absent->PlayerScore().Value, 0);

    // The count is cut to 32 bits before the addition.
    EXPECT_EQ(LeaderboardManager::SyntheticPlayerScore((1ull << 32) + 5).Rank, 6);
}

TEST_F(LeaderboardManagerTest, ThePlayersOwnEntryPassesThroughUnchanged) {
    const std::vector<EmbeddedGameServices::SeededScore> board = {{"A", 90}, {"Me", 40}, {"B", 10}, {"C", 5}};
    services->SeedScores(Board, board);
    auto info = Load();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->UsersCount(), 4u);
    EXPECT_EQ(info->PlayerScore().Rank, 2);
    EXPECT_EQ(info->PlayerScore().Value, 40);
    ASSERT_EQ(info->Scores().size(), 1u);
    EXPECT_EQ(info->Scores()[0].PlayerName, "Me");
}

TEST_F(LeaderboardManagerTest, AFailedSilentSignInNeverCallsTheLoadCallback) {
    SignInFails(false, true);
    int loaded = 0, failed = 0;
    manager.LoadLeaderboardValues(Board, 1, [&](const Models::LeaderboardPlayerInfo&) { ++loaded; });
    manager.LoadLeaderboardValues(
        Board, 1, [&](const Models::LeaderboardPlayerInfo&) { ++loaded; }, [&] { ++failed; });
    Pump();
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(errors.received.empty());
}

TEST_F(LeaderboardManagerTest, SubmitScoreLogsTheReportAndIsSilentWhenSignInFails) {
    manager.SubmitScore(Board, 12);
    manager.SubmitScore("", 12); // refused by the service
    Pump();
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Info),
              (std::vector<std::string>{"Score submitted: True", "Score submitted: False"}));
    EXPECT_EQ(Load()->PlayerScore().Value, 12);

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
    EXPECT_EQ(screens, (std::vector<std::optional<std::string>>{std::string(Board), std::nullopt}));

    screens.clear();
    SignInFails(true, false);
    manager.ShowLeaderboard(Board);
    Pump();
    EXPECT_TRUE(screens.empty());
    EXPECT_EQ(errors.received, std::vector<std::string>{"Common.Error|Common.PleaseCheckInternetMessage"});
}

} // namespace
