/*
 * Tests how GameManager counts watched ads and keeps the player's leaderboard place up to date,
 * against an embedded leaderboard service that works in a temporary folder. Game time moves in
 * frames of 0.1 s, and the service is pumped at frame starts, so a test has to run frames to get
 * its answers. A test seeds the board, calls the manager, runs frames and then compares the
 * GameState, the recorded messages and the log. Faults set on the service delay or fail requests
 * to exercise the retries.
 */
#include "game/managers/GameManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/core/MessagingHub.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/services/LeaderboardManager.h"
#include "engine/core/Time.h"
#include "game/messages/AdCountIncreasedMessage.h"
#include "game/messages/PlaceChangedMessage.h"
#include "game/models/GameState.h"
#include "sdk/gameservices/EmbeddedGameServices.h"
#include "sdk/gameservices/GameServicesPlatform.h"
#include "support/EngineHarness.h"
#include "support/TempFolder.h"

using namespace Assets::Common::Scripts;
using Assets::Scripts::Managers::GameManager;
using Assets::Scripts::Models::Messages::AdCountIncreasedMessage;
using Assets::Scripts::Models::Messages::PlaceChangedMessage;
using Assets::Scripts::Models::States::GameState;
using Sdk::GameServices::EmbeddedGameServices;
using Sdk::GameServices::FaultPlan;
using Sdk::GameServices::GameServicesPlatform;

namespace {

const std::string Board(GameManager::leaderBoardId);

// Records the game's messages as text, reading the state as a subscriber would.
class Recorder : public Messaging::IMessagingSubscriber {
public:
    explicit Recorder(const GameState& state) : state(state) {}
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const Messaging::IHubMessage& message) override {
        if (auto* count = dynamic_cast<const AdCountIncreasedMessage*>(&message)) {
            received.push_back("Count " + std::to_string(count->Count()));
        } else if (auto* place = dynamic_cast<const PlaceChangedMessage*>(&message)) {
            // Reads the rank during the notification, so the text shows whether the new score was
            // stored before the message went out, as in "Place 3->2 stored 2". PlayerScore has to
            // hold a value here.
            received.push_back("Place " + std::to_string(place->OldPlace()) + "->" + std::to_string(place->NewPlace()) +
                               " stored " + std::to_string(state.RoomState.PlayerScore->Rank));
        } else {
            received.emplace_back(message.GetClassName());
        }
    }
    std::vector<std::string> names{"AdCountIncreasedMessage", "SaveMessage", "PlaceChangedMessage"};
    std::vector<std::string> received;

private:
    const GameState& state;
};

class GameManagerTest : public ::testing::Test {
protected:
    GameManagerTest() : h(0.1f) {}

    void SetUp() override {
        services = std::make_shared<EmbeddedGameServices>(folder.Path(), "Me");
        GameServicesPlatform::Activate(services);
        h.runtime.AddFrameStartHook([this] { services->Pump(); });
        hub.Subscribe(recorder);
    }
    void TearDown() override {
        // The recorder is declared after the hub and so destroyed before it; unsubscribing first
        // leaves the hub without a subscriber that is gone.
        hub.UnSubscribe(recorder);
        GameServicesPlatform::Deactivate();
    }

    // Adds or replaces the listed scores; players seeded earlier and not named again stay on the
    // board.
    void Seed(std::vector<EmbeddedGameServices::SeededScore> scores) { services->SeedScores(Board, scores); }
    // Adding 0.5 before the cast rounds to the nearest frame, so 0.9 s gives 9 frames despite
    // float error. The 0.1 has to match the frame length given to the harness.
    void Seconds(float seconds) { h.Frames(static_cast<int>(seconds / 0.1f + 0.5f)); }
    // Runs frames until the refresh calls back, for at most 200 frames or 20 s, so a lost callback
    // fails the test instead of hanging it.
    void RefreshAndWait() {
        bool done = false;
        manager.RefreshPlacement([&] { done = true; });
        for (int frame = 0; frame < 200 && !done; ++frame) h.Frames(1);
        ASSERT_TRUE(done) << "the refresh never called back";
    }

    TestSupport::LogCapture logs;
    TestSupport::EngineHarness h;
    TestSupport::TempFolder folder;
    std::shared_ptr<EmbeddedGameServices> services;
    Messaging::MessagingHub hub;
    GameState state;
    Recorder recorder{state};
    Managers::LeaderboardManager leaderboard{hub};
    Coroutines::CoroutineFactory factory{*h.host};
    GameManager manager{state, hub, leaderboard, factory};
};

TEST_F(GameManagerTest, AWatchedAdAddsTwoSubmitsSavesAndRefreshesOneSecondLater) {
    struct Case {
        std::int64_t start, count, expected;
    };
    // In these cases a count of 1 adds two and the other counts add themselves: 10 and 1 give 12,
    // 12 and 5 give 17, 17 and 0 stay at 17. The zero count still submits and saves.
    for (const Case c : {Case{10, 1, 12}, Case{12, 5, 17}, Case{17, 0, 17}}) {
        recorder.received.clear();
        // Emptied so that a value appearing later proves that this case's refresh ran.
        state.RoomState.PlayerScore.reset();
        state.RoomState.AdsWatchedCount = c.start;
        manager.IncreaseWatchedAdsCount(c.count);
        EXPECT_EQ(state.RoomState.AdsWatchedCount, c.expected);
        EXPECT_EQ(recorder.received, (std::vector<std::string>{"Count " + std::to_string(c.expected), "SaveMessage"}));

        Seconds(0.9f);
        EXPECT_FALSE(state.RoomState.PlayerScore.has_value()) << "refreshed before 1 s";
        // Brings the total to 1.2 s, which leaves the refresh started at 1 s a few frames to get
        // its answer.
        Seconds(0.3f);
        ASSERT_TRUE(state.RoomState.PlayerScore.has_value()) << "not refreshed after 1 s";
        EXPECT_EQ(state.RoomState.PlayerScore->Value, c.expected); // the submitted total came back
    }
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Info), (std::vector<std::string>(3, "Score submitted: True")));
}

TEST_F(GameManagerTest, PlaceChangesAreAnnouncedOnlyAgainstAStoredRank) {
    Seed({{"A", 50}, {"B", 30}, {"Me", 20}});
    RefreshAndWait(); // first refresh after start: rank 3, never announced
    EXPECT_EQ(state.RoomState.PlayerScore->Rank, 3);
    EXPECT_EQ(state.RoomState.CurrentUsersCount, 3u);

    Seed({{"Me", 25}}); // same rank, other value: silent
    RefreshAndWait();
    EXPECT_TRUE(recorder.received.empty());

    // 40 passes B's 30 but not A's 50, so the place goes from 3 to 2.
    Seed({{"Me", 40}});
    RefreshAndWait();
    EXPECT_EQ(recorder.received, std::vector<std::string>{"Place 3->2 stored 2"});
}

TEST_F(GameManagerTest, TheLeaderboardRaisesTheCountButNeverLowersIt) {
    Seed({{"Me", 40}});
    state.RoomState.AdsWatchedCount = 12;
    RefreshAndWait();
    EXPECT_EQ(state.RoomState.AdsWatchedCount, 40);
    state.RoomState.AdsWatchedCount = 55;
    RefreshAndWait();
    EXPECT_EQ(state.RoomState.AdsWatchedCount, 55);
}

TEST_F(GameManagerTest, RefreshesAnsweredOutOfOrderLeaveTheLastAnswer) {
    Seed({{"X", 50}, {"Me", 30}});
    state.RoomState.AdsWatchedCount = 12;
    RefreshAndWait(); // rank 2 stored

    FaultPlan slow;
    slow.DelayFrames = 8;
    services->SetFaults(slow);
    manager.RefreshPlacement(); // A: answered late
    // The delay belongs to the request made under it, so clearing the plan here lets B overtake A
    // without speeding A up.
    services->SetFaults(FaultPlan{});
    manager.RefreshPlacement(); // B: answered first, rank 2 again
    h.Frames(3);
    EXPECT_EQ(state.RoomState.AdsWatchedCount, 30);
    EXPECT_TRUE(recorder.received.empty());

    Seed({{"Z", 70}, {"Y", 60}, {"Me", 45}}); // A now sees rank 4
    // With the 3 frames above this makes 15, past A's delay of 8. The board now reads 70, 60, 50,
    // 45, and the change is measured from the rank 2 that B left.
    h.Frames(12);
    EXPECT_EQ(state.RoomState.PlayerScore->Rank, 4);
    EXPECT_EQ(state.RoomState.AdsWatchedCount, 45);
    EXPECT_EQ(recorder.received, std::vector<std::string>{"Place 2->4 stored 4"});
}

TEST_F(GameManagerTest, AStartRefreshWhoseSignInFailsGoesOnAtOnceAndTriesAgainInTheBackground) {
    Seed({{"A", 50}, {"Me", 20}});
    FaultPlan flaky;
    // One outcome per sign-in attempt: the first call and the retry after 2 s fail, the retry 4 s
    // later succeeds.
    flaky.SilentSignInOutcomes = {false, false, true};
    services->SetFaults(flaky);
    int calls = 0;
    manager.RefreshPlacement([&] { ++calls; });
    h.Frames(5);
    EXPECT_EQ(calls, 1) << "the start sequence does not wait for the service";
    EXPECT_FALSE(state.RoomState.PlayerScore.has_value());
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Warning),
              std::vector<std::string>{
                  "Placement refresh failed; going on with the stored placement and trying again in the background"});
    // Tries again 2 s later (fails), then 4 s after that.
    Seconds(5.5f);
    // About 6.0 s after the start. The second retry is due 2 + 4 s after the first failure, which
    // itself came a little after the start, so its result is not in yet.
    EXPECT_FALSE(state.RoomState.PlayerScore.has_value());
    Seconds(1.0f);
    ASSERT_TRUE(state.RoomState.PlayerScore.has_value());
    EXPECT_EQ(state.RoomState.PlayerScore->Rank, 2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Warning).size(), 1u);
    EXPECT_TRUE(recorder.received.empty()) << "the first known place is not a change";

    state.RoomState.PlayerScore.reset(); // as after a restart
    FaultPlan offline;
    offline.SilentSignInOutcomes = {false};
    services->SetFaults(offline);
    manager.RefreshPlacement([&] { ++calls; });
    // The single false outcome goes on answering the attempts for the whole 600 s.
    Seconds(600);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(state.RoomState.PlayerScore.has_value());
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Warning).size(), 2u) << "one warning, however long the service is away";

    services->SetFaults(FaultPlan{}); // back online: at most a minute later the place is there
    Seed({{"B", 99}});
    Seconds(61);
    ASSERT_TRUE(state.RoomState.PlayerScore.has_value());
    EXPECT_EQ(state.RoomState.PlayerScore->Rank, 3);
    EXPECT_TRUE(recorder.received.empty());
}

TEST_F(GameManagerTest, APageThatDoesNotComeKeepsTheLastPlacementAndTheRetryBringsTheNewOne) {
    Seed({{"A", 50}, {"B", 3}, {"Me", 2}});
    state.RoomState.AdsWatchedCount = 2;
    RefreshAndWait();
    ASSERT_EQ(state.RoomState.PlayerScore->Rank, 3);

    FaultPlan unreachable;
    unreachable.ScoresFailure = Sdk::GameServices::RequestStatus::NetworkError;
    services->SetFaults(unreachable);
    recorder.received.clear();
    manager.IncreaseWatchedAdsCount(1); // 4 passes B's 3 on the board
    manager.IncreaseWatchedAdsCount(1); // a second failing refresh starts no second retry loop
    // The refresh starts after 1 s and fails; with waits of 2 and 4 s the retries come at about 3
    // and 7 s, and the next is due at about 15 s, inside the 9 s run below.
    Seconds(10);
    EXPECT_EQ(state.RoomState.PlayerScore->Rank, 3) << "no place made up from an empty answer";
    EXPECT_EQ(state.RoomState.CurrentUsersCount, 3u);
    EXPECT_EQ(state.RoomState.AdsWatchedCount, 6);
    EXPECT_EQ(recorder.received, (std::vector<std::string>{"Count 4", "SaveMessage", "Count 6", "SaveMessage"}));
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Warning).empty());

    services->SetFaults(FaultPlan{}); // the retry, at most 8 s after the last one, finds the place
    Seconds(9);
    ASSERT_EQ(state.RoomState.PlayerScore->Rank, 2);
    // The old place 3 comes from the score kept through the outage, so the change is still
    // announced after it.
    EXPECT_EQ(recorder.received.back(), "Place 3->2 stored 2");
    recorder.received.clear();
    Seconds(120);
    EXPECT_TRUE(recorder.received.empty()) << "the retry loop ended with the place";
}

} // namespace
