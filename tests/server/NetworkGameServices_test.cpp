/*
 * Drives NetworkGameServices against a real gamed and its Redis: sign-in, score reports, page
 * loads and the queue of undelivered scores kept on disk. The helpers turn callbacks into return
 * values by issuing a call and then pumping the services on the calling thread until the answer
 * comes. Tests kill and restart the gamed between such calls, then compare the pending count, the
 * loaded page and the keys in Redis. The last test needs no service, as it checks only what the
 * constructor throws.
 */
#include "sdk/gameservices/NetworkGameServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "server/LocalGameService.h"
#include "server/ServerConfig.h"
#include "support/PumpUntilAnswered.h"
#include "support/TempFolder.h"

namespace {

using namespace Sdk::GameServices;
using GamedTest::LocalGameService;

constexpr const char* Board = BREVANTOLMIRADE_LEADERBOARD_ID;

// Delays of 20 to 100 ms let a queue left by an outage drain well inside the 10 s that Eventually
// allows.
NetworkOptions FastRetries() {
    NetworkOptions options;
    options.RequestTimeout = std::chrono::milliseconds(2000);
    options.FirstRetryDelay = std::chrono::milliseconds(20);
    options.LongestRetryDelay = std::chrono::milliseconds(100);
    return options;
}

std::string Url(const LocalGameService& service) { return "http://127.0.0.1:" + std::to_string(service.Port()); }

// Pumping this thread runs the callback that fills `answer`, so the optional must live in the
// caller until then. After a timeout the test is marked failed but goes on with T{}, which is
// false for a bool: a helper's false can mean a refusal or no answer.
template <class T>
T Await(IGameServices& services, std::optional<T>& answer) {
    EXPECT_TRUE(TestSupport::PumpUntilAnswered(services, answer)) << "no answer within 10 s";
    return answer.value_or(T{});
}

bool SignIn(IGameServices& services) {
    std::optional<bool> answer;
    services.AuthenticateSilently([&](bool ok) { answer = ok; });
    return Await(services, answer);
}

bool Report(IGameServices& services, std::int64_t value) {
    std::optional<bool> answer;
    services.ReportScore(value, Board, [&](bool ok) { answer = ok; });
    return Await(services, answer);
}

ScorePage Load(IGameServices& services, int rows) {
    std::optional<ScorePage> answer;
    services.LoadScores(Board, LeaderboardStart::PlayerCentered, rows, LeaderboardCollection::Public,
                        LeaderboardTimeSpan::AllTime, [&](const ScorePage& page) { answer = page; });
    return Await(services, answer);
}

// Sleeps without pumping, so the condition must come true through another thread's work, such as
// the deliveries of the worker. `done` runs once more after the loop, so it must bear repeated
// calls.
bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

TEST(NetworkGameServices, PlayersOnTwoDataFoldersSeeEachOther) {
    REQUIRE_SERVICE();
    LocalGameService service;
    TestSupport::TempFolder annFolder, bobFolder;
    NetworkGameServices ann(Url(service), annFolder.Path(), "Ann");
    NetworkGameServices bob(Url(service), bobFolder.Path(), "Bob");
    ASSERT_TRUE(SignIn(ann));
    ASSERT_TRUE(SignIn(bob));
    EXPECT_NE(ann.LocalPlayer()->Id, bob.LocalPlayer()->Id);
    EXPECT_TRUE(Report(ann, 2));
    EXPECT_TRUE(Report(bob, 4));
    for (IGameServices* services : {static_cast<IGameServices*>(&ann), static_cast<IGameServices*>(&bob)}) {
        ScorePage page = Load(*services, 5);
        ASSERT_EQ(page.Scores.size(), 2u);
        EXPECT_EQ(page.Scores[0].PlayerName, "Bob");
        EXPECT_EQ(page.Scores[1].PlayerName, "Ann");
        EXPECT_EQ(page.ApproximateCount, 2u);
    }
    // A later run of the same folder is the same player.
    NetworkGameServices annAgain(Url(service), annFolder.Path(), "Ann");
    ASSERT_TRUE(SignIn(annAgain));
    EXPECT_EQ(annAgain.LocalPlayer()->Id, ann.LocalPlayer()->Id);
}

TEST(NetworkGameServices, RequestsLeaveTheFrameThreadAndAnswersComeBackOnIt) {
    REQUIRE_SERVICE();
    LocalGameService service;
    TestSupport::TempFolder folder;
    NetworkGameServices services(Url(service), folder.Path(), "Ann");
    ASSERT_TRUE(SignIn(services));
    std::optional<std::thread::id> answeredOn;
    // Called directly, because the Report helper would pump and so run the callback before the
    // check below.
    services.ReportScore(2, Board, [&](bool) { answeredOn = std::this_thread::get_id(); });
    // The request completes on the worker while this thread does not pump.
    ASSERT_TRUE(services.WaitIdle(std::chrono::seconds(10)));
    // WaitIdle has seen the request finish, yet its callback has not run: it waits for the pump
    // inside Await.
    EXPECT_FALSE(answeredOn.has_value());
    EXPECT_EQ(Await(services, answeredOn), std::this_thread::get_id());
}

TEST(NetworkGameServices, ScoresThatFailForTheNetworkWaitOnDiskAndAreDeliveredOnce) {
    REQUIRE_SERVICE();
    LocalGameService service;
    TestSupport::TempFolder folder;
    {
        // The block destroys this client before another opens the same folder, so the two scores
        // can reach the next one only through the disk.
        NetworkGameServices phone(Url(service), folder.Path(), "Ann", FastRetries());
        ASSERT_TRUE(SignIn(phone));
        service.KillGamed();
        // False here means undelivered, not dropped: the score joins the queue.
        EXPECT_FALSE(Report(phone, 2));
        EXPECT_FALSE(Report(phone, 4));
        EXPECT_EQ(phone.PendingScores(), 2u);
    }
    // The next run finds them on disk and delivers them once the service is back.
    service.StartGamed();
    NetworkGameServices phone(Url(service), folder.Path(), "Ann", FastRetries());
    EXPECT_TRUE(Eventually([&] { return phone.PendingScores() == 0; }));
    ASSERT_TRUE(SignIn(phone));
    ScorePage page = Load(phone, 1);
    ASSERT_TRUE(page.PlayerScore.has_value());
    EXPECT_EQ(page.PlayerScore->Value, 4);
    // These keys count the submissions the service recorded, which the best value cannot show: 2
    // here, 3 after the score of 6. A retry recorded as a new submission would raise the count.
    EXPECT_EQ(service.Redis({"KEYS", std::string("gs:sub:*:") + Board + ":*"}).size(), 2u);

    // Within one run too: retried with backoff until the service answers.
    service.KillGamed();
    EXPECT_FALSE(Report(phone, 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // a few failed retries
    EXPECT_EQ(phone.PendingScores(), 1u);
    service.StartGamed();
    EXPECT_TRUE(Eventually([&] { return phone.PendingScores() == 0; }));
    EXPECT_EQ(Load(phone, 1).PlayerScore->Value, 6);
    EXPECT_EQ(service.Redis({"KEYS", std::string("gs:sub:*:") + Board + ":*"}).size(), 3u);
}

TEST(NetworkGameServices, RefusedScoresAreNotQueued) {
    REQUIRE_SERVICE();
    // At 2 points per ad and a burst of 1, a first score of 2 fits, while the rise from 2 to 10
    // needs 8 / 2 = 4 ads.
    LocalGameService service(R"({"boards": {"*": {"pointsPerAd": 2, "adsPerMinute": 1, "burstAds": 1}}})");
    TestSupport::TempFolder folder;
    NetworkGameServices services(Url(service), folder.Path(), "Ann", FastRetries());
    ASSERT_TRUE(SignIn(services));
    std::vector<std::string> warnings;
    int observer = Engine::Log::AddObserver([&](Engine::LogLevel level, std::string_view text) {
        if (level == Engine::LogLevel::Warning) warnings.emplace_back(text);
    });
    EXPECT_TRUE(Report(services, 2));
    EXPECT_FALSE(Report(services, 10)); // four ads at once: implausible
    Engine::Log::RemoveObserver(observer);
    EXPECT_EQ(services.PendingScores(), 0u);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Game service refused a score of 10"}));
}

TEST(NetworkGameServices, BadSetupFailsAtOnceAndLosesNothing) {
    TestSupport::TempFolder folder;
    EXPECT_THROW(NetworkGameServices("ftp://example.org", folder.Path()), std::exception);
    EXPECT_THROW(NetworkGameServices("http://127.0.0.1:1", folder.Path(), ""), std::invalid_argument);

    // The name ends in the profile's bytes as hex (P is 50, l is 6c); the constructor below gets
    // no profile and so uses its default.
    const auto state = folder.Path() / "gameservices-network-506c61796572.json"; // "Player"
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // constructor reads it.
    std::ofstream(state) << "{ not json";
    EXPECT_THROW(NetworkGameServices("http://127.0.0.1:1", folder.Path()), std::runtime_error);
    std::ifstream in(state);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{ not json");
}

} // namespace
