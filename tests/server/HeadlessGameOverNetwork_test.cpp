#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/EndSummary.h"
#include "app/GameSession.h"
#include "app/HeadlessScenario.h"
#include "app/ScenarioInput.h"
#include "common/core/DiContainer.h"
#include "common/core/IMessagingSubscriber.h"
#include "common/core/MessagingHub.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/Runtime.h"
#include "game/managers/GameManager.h"
#include "game/messages/PlaceChangedMessage.h"
#include "sdk/gameservices/NetworkGameServices.h"
#include "server/LocalGameService.h"
#include "support/EngineHarness.h"
#include "support/PumpUntilAnswered.h"
#include "support/RegistryReset.h"
#include "support/TempFolder.h"

namespace {

using GamedTest::LocalGameService;
using nlohmann::json;

// The whole game, headless, on its own data folder against the service; returns the trace's end line.
json PlayHeadless(const LocalGameService& service, const std::filesystem::path& folder, const std::string& profile,
                  const std::string& scenario) {
    const auto scenarioFile = folder / (profile + "-scenario.json");
    const auto traceFile = folder / (profile + "-trace.jsonl");
    std::ofstream(scenarioFile) << scenario;
    const std::string command = std::string(BREV_GAME_PROGRAM) + " --headless --scenario '" + scenarioFile.string() +
                                "' --data-dir '" + (folder / profile).string() + "' --profile " + profile +
                                " --game-service http://127.0.0.1:" + std::to_string(service.Port()) + " --trace '" +
                                traceFile.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream trace(traceFile);
    std::string line, last;
    while (std::getline(trace, line))
        if (!line.empty()) last = line;
    json end = json::parse(last, nullptr, false);
    return end.is_object() && end.contains("end") ? end["end"] : json();
}

TEST(HeadlessGameOverNetwork, PlayersOnTwoDataFoldersSeeEachOtherOnTheBoard) {
    REQUIRE_SERVICE();
    LocalGameService service;
    TestSupport::TempFolder folder;
    const std::string threeAds = R"({"frames": 1000, "input": [{"frame": 400, "tap": "WatchButton"},
        {"frame": 600, "tap": "WatchButton"}, {"frame": 800, "tap": "WatchButton"}]})";
    const std::string oneAd = R"({"frames": 700, "input": [{"frame": 400, "tap": "WatchButton"}]})";

    json ann = PlayHeadless(service, folder.Path(), "Ann", threeAds);
    EXPECT_EQ(ann["AdsWatchedCount"], 6);
    EXPECT_EQ(ann["PlayerScore"], (json{{"rank", 1}, {"value", 6}}));

    json bob = PlayHeadless(service, folder.Path(), "Bob", oneAd);
    EXPECT_EQ(bob["AdsWatchedCount"], 2);
    EXPECT_EQ(bob["CurrentUsersCount"], 2);
    EXPECT_EQ(bob["PlayerScore"], (json{{"rank", 2}, {"value", 2}}));

    json annAgain = PlayHeadless(service, folder.Path(), "Ann", R"({"frames": 420})");
    EXPECT_EQ(annAgain["AdsWatchedCount"], 6);
    EXPECT_EQ(annAgain["CurrentUsersCount"], 2);
    EXPECT_EQ(annAgain["PlayerScore"]["rank"], 1);
}

// Places announced in a session, as (old, new).
struct PlaceChanges : Assets::Common::Scripts::Messaging::IMessagingSubscriber {
    std::vector<std::string> names{"PlaceChangedMessage"};
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const Assets::Common::Scripts::Messaging::IHubMessage& message) override {
        const auto& change = dynamic_cast<const Assets::Scripts::Models::Messages::PlaceChangedMessage&>(message);
        seen.emplace_back(change.OldPlace(), change.NewPlace());
    }
};

// Another player on the service's board, through a device of its own.
void PutOnBoard(const LocalGameService& service, const std::filesystem::path& folder, const std::string& name,
                std::int64_t score) {
    Sdk::GameServices::NetworkGameServices device("http://127.0.0.1:" + std::to_string(service.Port()), folder, name);
    std::optional<bool> signedIn, reported;
    device.AuthenticateSilently([&](bool ok) { signedIn = ok; });
    ASSERT_TRUE(TestSupport::PumpUntilAnswered(device, signedIn).value_or(false));
    device.ReportScore(score, std::string(Assets::Scripts::Managers::GameManager::leaderBoardId),
                       [&](bool ok) { reported = ok; });
    ASSERT_TRUE(TestSupport::PumpUntilAnswered(device, reported).value_or(false));
}

TEST(HeadlessGameOverNetwork, WhileTheServiceIsAwayThePlacementStaysAsLastKnownAndComesRightWhenItIsBack) {
    REQUIRE_SERVICE();
    TestSupport::RegistryReset reset;
    TestSupport::LogCapture logs;
    LocalGameService service;
    TestSupport::TempFolder folder;
    PutOnBoard(service, folder.Path() / "ann", "Ann", 40);
    PutOnBoard(service, folder.Path() / "bob", "Bob", 3);

    // A reward before the outage (2: third), one during it (4 would pass Bob), one after it (6: second).
    constexpr std::uint64_t OutageFrom = 600, OutageUntil = 900, Frames = 1500;
    const auto scenario = App::HeadlessScenario::Parse(R"({"input": [{"frame": 400, "tap": "WatchButton"},
        {"frame": 700, "tap": "WatchButton"}, {"frame": 1000, "tap": "WatchButton"}]})");
    App::GameSession::Options options;
    options.dataDir = folder.Path() / "player";
    options.gameServiceUrl = "http://127.0.0.1:" + std::to_string(service.Port());
    options.ads = App::ScenarioInput::AdOptions(scenario, false);
    options.waitForRequests = true;
    App::GameSession session(options);
    Engine::NullPlatform platform(static_cast<float>(scenario.dt), options.dataDir);
    platform.SetScreenSize(scenario.screenWidth, scenario.screenHeight);
    std::optional<App::ScenarioInput> input;
    platform.SetInputScript([&](std::uint64_t frame, Engine::Input& in) {
        if (input) input->Poll(frame, in);
    });
    session.OnFrameStart([&] {
        const std::uint64_t frame = session.Runtime().GetClock().frameIndex;
        if (frame == OutageFrom) service.KillGamed();
        if (frame == OutageUntil) service.StartGamed();
    });
    Engine::Runtime& runtime = session.Start(platform);
    input.emplace(runtime, scenario);
    PlaceChanges places;
    auto& hub =
        Assets::Common::Scripts::Systems::DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>();
    hub.Subscribe(places);

    nlohmann::json before, during;
    for (std::uint64_t frame = 0; frame < Frames; ++frame) {
        session.Frame();
        if (frame == OutageFrom - 1) before = App::EndSummary(&runtime);
        if (frame == OutageUntil - 1) during = App::EndSummary(&runtime);
    }
    const json after = App::EndSummary(&runtime);
    hub.UnSubscribe(places);
    session.Stop();

    EXPECT_EQ(before["PlayerScore"], (json{{"rank", 3}, {"value", 2}}));
    EXPECT_EQ(before["CurrentUsersCount"], 3);
    EXPECT_EQ(before["avatarPillar"], 2);
    EXPECT_EQ(during["AdsWatchedCount"], 4);
    EXPECT_EQ(during["PlayerScore"], before["PlayerScore"]) << "no place made up from the failed page";
    EXPECT_EQ(during["CurrentUsersCount"], 3);
    EXPECT_EQ(during["pillars"], before["pillars"]);
    EXPECT_EQ(during["avatarPillar"], 2);
    EXPECT_EQ(after["AdsWatchedCount"], 6);
    EXPECT_EQ(after["PlayerScore"], (json{{"rank", 2}, {"value", 6}}));
    EXPECT_EQ(after["CurrentUsersCount"], 3);
    EXPECT_EQ(after["avatarPillar"], 1);
    EXPECT_EQ(places.seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, 2}}));
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Exception).empty());
}

} // namespace
