// The whole game in this process over the network backend, against a real service that goes away
// and comes back in the middle of play.

#include "support/EngineHarness.h"
#include "support/LocalServers.h"
#include "support/PumpUntilAnswered.h"
#include "support/RegistryReset.h"
#include "support/TempFolder.h"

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

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

// A private redis-server and gamed on loopback; the gamed can die and start again on its port.
class GameService {
public:
    // Both program paths come from the build. With either macro undefined the answer is fixed at
    // false, and otherwise both files must still exist on disk, so the test can skip where it
    // cannot run.
    static bool Available() {
#if defined(BREV_GAMED_PROGRAM) && defined(BREV_REDIS_SERVER_PROGRAM)
        return std::filesystem::exists(BREV_GAMED_PROGRAM) && std::filesystem::exists(BREV_REDIS_SERVER_PROGRAM);
#else
        return false;
#endif
    }

    // The order matters: the folder has to exist before redis is started in it, and redis has to
    // be running before Start, because Start hands redis.Port to the gamed.
    explicit GameService(const std::filesystem::path& folder) : folder(folder) {
        std::filesystem::create_directories(folder);
#ifdef BREV_REDIS_SERVER_PROGRAM
        // Kill and Start leave this server alone, so it outlives an outage of the gamed and the
        // restarted gamed is pointed at the same one.
        redis = TestSupport::StartRedis(BREV_REDIS_SERVER_PROGRAM, folder);
#endif
        Start();
    }
    // Start gives the gamed its old port again, so an address taken before an outage still holds
    // after it.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(gamed.Port); }
    // Ends the process but leaves gamed.Port as it was, which Start needs to come back on the same
    // port.
    void Kill() { gamed.Process->Kill(); }
    void Start() {
#ifdef BREV_GAMED_PROGRAM
        // Read the port before the reset below wipes it. On the first call this is the default of
        // LocalServer, later the port of the gamed that was killed.
        const int port = gamed.Port;
        // Lets go of the old process before the new one is launched. With the assignment below
        // alone, the new gamed would start while the old handle was still held.
        gamed = {};
        gamed = TestSupport::StartGamed(BREV_GAMED_PROGRAM, port,
                                        {"--redis", "127.0.0.1:" + std::to_string(redis.Port), "--threads", "2"},
                                        folder / "gamed.log", "test-secret-0123456789abcdef0123456789abcdef");
#endif
    }

private:
    std::filesystem::path folder;
    TestSupport::LocalServer redis;
    TestSupport::LocalServer gamed;
};

// Places announced in a session, as (old, new).
struct PlaceChanges : Assets::Common::Scripts::Messaging::IMessagingSubscriber {
    std::vector<std::string> names{"PlaceChangedMessage"};
    // In order of arrival, so the test can compare the whole list and notice an extra announcement
    // as well as a missing one.
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const Assets::Common::Scripts::Messaging::IHubMessage& message) override {
        // The cast is to a reference, so a message of another type would throw std::bad_cast; the
        // single name in the list above is what keeps others out.
        const auto& change = dynamic_cast<const Assets::Scripts::Models::Messages::PlaceChangedMessage&>(message);
        seen.emplace_back(change.OldPlace(), change.NewPlace());
    }
};

// Another player on the service's board, through a device of its own.
void PutOnBoard(const GameService& service, const std::filesystem::path& folder, const std::string& name,
                std::int64_t score) {
    // The device has its own folder and name, which keeps this player apart from the one in the
    // session under test.
    Sdk::GameServices::NetworkGameServices device(service.Url(), folder, name);
    // Empty means not answered yet. The value_or(false) below treats a call that never got an
    // answer like one that was refused.
    std::optional<bool> signedIn, reported;
    device.AuthenticateSilently([&](bool ok) { signedIn = ok; });
    ASSERT_TRUE(TestSupport::PumpUntilAnswered(device, signedIn).value_or(false));
    device.ReportScore(score, std::string(Assets::Scripts::Managers::GameManager::leaderBoardId),
                       [&](bool ok) { reported = ok; });
    ASSERT_TRUE(TestSupport::PumpUntilAnswered(device, reported).value_or(false));
}

// The board holds Ann with 40 and Bob with 3, and the player gains 2 per ad. The summaries are
// taken just before the outage, at its end and after the last reward, and then compared.
TEST(GameOverNetwork, WhileTheServiceIsAwayThePlacementStaysAsLastKnownAndComesRightWhenItIsBack) {
    if (!GameService::Available()) GTEST_SKIP() << "redis-server or the gamed is missing";
    TestSupport::RegistryReset reset;
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    GameService service(folder.Path() / "service");
    PutOnBoard(service, folder.Path() / "ann", "Ann", 40);
    PutOnBoard(service, folder.Path() / "bob", "Bob", 3);

    // A reward before the outage (2: third), one during it (4 would pass Bob), one after it (6: second).
    constexpr std::uint64_t OutageFrom = 600, OutageUntil = 900, Frames = 1500;
    const auto scenario = App::HeadlessScenario::Parse(R"({"input": [{"frame": 400, "tap": "WatchButton"},
        {"frame": 700, "tap": "WatchButton"}, {"frame": 1000, "tap": "WatchButton"}]})");
    App::GameSession::Options options;
    options.dataDir = folder.Path() / "player";
    options.gameServiceUrl = service.Url();
    options.ads = App::ScenarioInput::AdOptions(scenario, false);
    options.waitForRequests = true;
    App::GameSession session(options);
    Engine::NullPlatform platform(static_cast<float>(scenario.dt), options.dataDir);
    platform.SetScreenSize(scenario.screenWidth, scenario.screenHeight);
    // ScenarioInput needs the runtime, which exists only once the session has started, while the
    // script is set before that. Until it is filled in, the script leaves the input untouched.
    std::optional<App::ScenarioInput> input;
    platform.SetInputScript([&](std::uint64_t frame, Engine::Input& in) {
        if (input) input->Poll(frame, in);
    });
    // The service goes down and comes back at the start of a frame, before that frame's work.
    // Equality with the frame index makes each switch happen once.
    session.OnFrameStart([&] {
        const std::uint64_t frame = session.Runtime().GetClock().frameIndex;
        if (frame == OutageFrom) service.Kill();
        if (frame == OutageUntil) service.Start();
    });
    Engine::Runtime& runtime = session.Start(platform);
    input.emplace(runtime, scenario);
    PlaceChanges places;
    auto& hub =
        Assets::Common::Scripts::Systems::DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>();
    // The hub can be resolved only after Start has registered it, so announcements made during
    // Start itself would not be seen here.
    hub.Subscribe(places);

    nlohmann::json before, during;
    for (std::uint64_t frame = 0; frame < Frames; ++frame) {
        session.Frame();
        // Frame 599 is the last with the service up, and frame 899 the last before it returns, so
        // each summary shows a settled phase.
        if (frame == OutageFrom - 1) before = App::EndSummary(&runtime);
        if (frame == OutageUntil - 1) during = App::EndSummary(&runtime);
    }
    const json after = App::EndSummary(&runtime);
    // Done before Stop, while the hub still exists, so that it holds no reference to the local
    // subscriber.
    hub.UnSubscribe(places);
    session.Stop();

    EXPECT_EQ(before["PlayerScore"], (json{{"rank", 3}, {"value", 2}}));
    EXPECT_EQ(before["CurrentUsersCount"], 3);
    // Pillars count from 0, so rank 3 stands on pillar 2 and rank 2, further down, on pillar 1.
    EXPECT_EQ(before["avatarPillar"], 2);
    // The reward during the outage still counts locally, from 2 to 4, although the board cannot
    // confirm it.
    EXPECT_EQ(during["AdsWatchedCount"], 4);
    EXPECT_EQ(during["PlayerScore"], before["PlayerScore"]) << "no place made up from the failed page";
    EXPECT_EQ(during["CurrentUsersCount"], 3);
    EXPECT_EQ(during["pillars"], before["pillars"]);
    EXPECT_EQ(during["avatarPillar"], 2);
    EXPECT_EQ(after["AdsWatchedCount"], 6);
    EXPECT_EQ(after["PlayerScore"], (json{{"rank", 2}, {"value", 6}}));
    EXPECT_EQ(after["CurrentUsersCount"], 3);
    EXPECT_EQ(after["avatarPillar"], 1);
    // The score passed Bob's 3 at 4, during the outage, yet the change from third to second is
    // announced once, after the service is back.
    EXPECT_EQ(places.seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, 2}}));
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Exception).empty());
}

} // namespace
