/*
 * Drives NetworkGameServices over a transport that only stores each request with its callback, so
 * a test decides when a request is answered and with what status. Calls on the services put
 * requests into the fixture's sent queue; Answer takes out the oldest, runs its callback, which
 * may at once start the next request, and returns what was asked. Results reach the callers only
 * through Pump, so the tests alternate Answer and Pump and look at the queue in between.
 */
#include "sdk/gameservices/NetworkGameServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "support/TempFolder.h"

// The network backend over a transport that answers later, on the same thread, as the browser's
// fetch does: the test plays the page's event loop.
namespace {

using namespace Sdk::GameServices;
using nlohmann::json;

constexpr const char* Board = "CgkIboardXXXXXXXXX";

struct Sent {
    NetworkRequest Request;
    NetworkTransport::Answered Answered;
};

class LaterTransport final : public NetworkTransport {
public:
    explicit LaterTransport(std::deque<Sent>& sent) : sent(sent) {}
    bool Blocking() const override { return false; }
    void Start(const NetworkRequest& request, Answered answered) override {
        sent.push_back({request, std::move(answered)});
    }

private:
    // A reference, because the services own the transport while the test still has to reach the
    // requests. The queue must outlive the services, which holds as each test keeps them in a
    // local variable.
    std::deque<Sent>& sent;
};

class NetworkEventLoopTest : public ::testing::Test {
protected:
    // The first and the longest delay get the same value, which leaves the wait between retries no
    // room to grow: a test knows it is 1 ms, or the hour it asked for.
    std::unique_ptr<NetworkGameServices> Make(std::chrono::milliseconds retryDelay = std::chrono::milliseconds(1)) {
        NetworkOptions options;
        options.FirstRetryDelay = retryDelay;
        options.LongestRetryDelay = retryDelay;
        return std::make_unique<NetworkGameServices>(std::make_unique<LaterTransport>(sent), "http://service.test",
                                                     folder.Path(), "Ann", options);
    }

    // The event loop's turn for the oldest request in flight; what it asked.
    NetworkRequest Answer(int status, const json& body = json::object()) {
        // EXPECT only records the failure and goes on, so the next line has to return before
        // front() is called on an empty deque.
        EXPECT_FALSE(sent.empty()) << "no request in flight";
        if (sent.empty()) return {};
        // The entry leaves the queue before its callback runs, since that callback can push the
        // next request onto the same deque.
        Sent next = std::move(sent.front());
        sent.pop_front();
        next.Answered({status, body.dump()});
        return next.Request;
    }

    static json Session() { return {{"token", "t1"}, {"playerId", "p1"}, {"expiresIn", 3600}}; }

    std::deque<Sent> sent;
    TestSupport::TempFolder folder;
};

TEST_F(NetworkEventLoopTest, OneRequestAtATimeAndAnswersOnlyThroughPump) {
    auto services = Make();
    std::optional<bool> signedIn;
    services->AuthenticateSilently([&](bool ok) { signedIn = ok; });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Answer(200, Session()).Path, "/v1/auth/device");
    EXPECT_FALSE(signedIn.has_value());
    services->Pump();
    ASSERT_EQ(signedIn, true);

    // The page waits for the score's answer; an unreachable service queues the score.
    std::optional<bool> reported;
    std::optional<ScorePage> page;
    services->ReportScore(2, Board, [&](bool ok) { reported = ok; });
    services->LoadScores(Board, LeaderboardStart::PlayerCentered, 1, LeaderboardCollection::Public,
                         LeaderboardTimeSpan::AllTime, [&](const ScorePage& answer) { page = answer; });
    // Two calls were made, but the page's request is held back until the score's is answered.
    ASSERT_EQ(sent.size(), 1u);
    const NetworkRequest first = Answer(0);
    EXPECT_EQ(first.BearerToken, "t1");
    EXPECT_EQ(services->PendingScores(), 1u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().Request.Path, "/v1/leaderboards/" + std::string(Board) + "/around-me?rows=1");
    Answer(200, {{"count", 1}, {"entries", json::array()}, {"player", {{"rank", 1}, {"value", 2}}}});
    // Both requests are answered by now, yet the callback waits for Pump. It then gets false
    // although the score is kept for a retry: false means not delivered, not lost.
    EXPECT_FALSE(reported.has_value());
    services->Pump();
    EXPECT_EQ(reported, false);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->PlayerScore->Value, 2);

    // The retry starts from a later Pump, with the same submission id.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The 5 ms slept are more than the 1 ms retry delay, so the queued score is due in this Pump.
    services->Pump();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(Answer(200).Body)["submissionId"], json::parse(first.Body)["submissionId"]);
    EXPECT_EQ(services->PendingScores(), 0u);
    services->Pump();
    EXPECT_TRUE(sent.empty());
}

TEST_F(NetworkEventLoopTest, BackOnlineTheQueuedScoreGoesWithoutWaitingOutItsDelay) {
    // With a delay of an hour, a request seen during the test can only come from RetryNow, not
    // from the delay running out.
    auto services = Make(std::chrono::hours(1));
    services->AuthenticateSilently(nullptr);
    Answer(200, Session());
    services->Pump();
    services->ReportScore(2, Board, nullptr);
    Answer(0);
    services->Pump();
    EXPECT_TRUE(sent.empty());
    services->RetryNow();
    services->Pump();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Answer(200).Path, "/v1/leaderboards/" + std::string(Board) + "/scores");
    EXPECT_EQ(services->PendingScores(), 0u);
}

TEST_F(NetworkEventLoopTest, AnAnswerThatBreaksAStepEndsOnlyItsRequest) {
    auto services = Make();
    std::vector<std::string> errors;
    const int observer = Engine::Log::AddObserver([&](Engine::LogLevel level, std::string_view text) {
        if (level == Engine::LogLevel::Exception) errors.emplace_back(text);
    });
    std::optional<bool> first, second;
    services->AuthenticateSilently([&](bool ok) { first = ok; });
    services->AuthenticateSilently([&](bool ok) { second = ok; });
    // The token is a number where the session needs a string, so handling this answer fails after
    // the transport has done its part.
    Answer(200, {{"token", 5}, {"playerId", "p1"}});
    ASSERT_EQ(sent.size(), 1u) << "the next request waits for nothing";
    Answer(200, Session());
    services->Pump();
    // The observer writes to a local vector, so it is removed before the ASSERT below, which could
    // leave the test early.
    Engine::Log::RemoveObserver(observer);
    EXPECT_FALSE(first.has_value());
    EXPECT_EQ(second, true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Game service request failed"), std::string::npos);
}

} // namespace
