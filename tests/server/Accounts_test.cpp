#include "server/LocalGameService.h"
#include "server/RedisRouter.h"
#include "server/Revocation.h"
#include "server/ServerConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using GamedTest::Call;
using GamedTest::LocalGameService;
using GamedTest::Player;
using GamedTest::Reply;
using GamedTest::SignIn;
using nlohmann::json;

constexpr const char* Board = "/v1/leaderboards/" BREVANTOLMIRADE_LEADERBOARD_ID "/";
constexpr const char* Secret = "device-secret-0123456789";

Reply SignInFrom(TestSupport::HttpClient& client, const std::string& deviceId, const std::string& secret = Secret) {
    return Call(client, "POST", "/v1/auth/device", "", {{"deviceId", deviceId}, {"deviceSecret", secret}});
}

// A client as the trusted proxy in front names it.
std::unique_ptr<TestSupport::HttpClient> ClientAt(const LocalGameService& service, const std::string& address) {
    auto client = service.Client();
    client->AddHeader("X-Real-IP", address);
    return client;
}

// Every route a token opens, with its status for that token.
std::vector<int> Statuses(TestSupport::HttpClient& client, const std::string& token, const std::string& board) {
    return {Call(client, "GET", board + "around-me", token).Status,
            Call(client, "POST", board + "scores", token, {{"value", 2}, {"submissionId", "again"}}).Status,
            Call(client, "GET", "/v1/saves/slot", token).Status,
            Call(client, "PUT", "/v1/saves/slot", token, {{"data", ""}, {"playedTimeMs", 5}, {"version", 1}}).Status,
            Call(client, "POST", "/v1/auth/refresh", token, {{"deviceSecret", Secret}}).Status};
}

// Both ways a board call finds a revocation: the board's own copy (a fixed list of boards) and the
// player's record, through the count over all boards ("*").
class Revocation : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { REQUIRE_SERVICE(); }
};

TEST_P(Revocation, RevokedTokenAndItsRefreshesGet401AtOnceAndTheDeviceSignsInAgain) {
    const std::string config = GetParam();
    LocalGameService service(config);
    auto client = service.Client();
    const std::string board = Board;
    Player ann = SignIn(*client, "device-ann", "Ann");
    Player bob = SignIn(*client, "device-bob", "Bob");
    ASSERT_EQ(Call(*client, "POST", board + "scores", ann.Token, {{"value", 2}, {"submissionId", "1"}}).Status, 200);
    ASSERT_EQ(
        Call(*client, "PUT", "/v1/saves/slot", ann.Token, {{"data", ""}, {"playedTimeMs", 1}, {"version", 0}}).Status,
        200);
    Reply refreshed = Call(*client, "POST", "/v1/auth/refresh", ann.Token, {{"deviceSecret", Secret}});
    ASSERT_EQ(refreshed.Status, 200) << refreshed.Body;
    const std::string leaked = refreshed.Body["token"];
    EXPECT_EQ(Statuses(*client, leaked, board), (std::vector<int>{200, 200, 200, 200, 200}));

    Gamed::RedisRouter redis({{"127.0.0.1", service.RedisPort()}}, {});
    Gamed::ServerConfig parsed = Gamed::ServerConfig::Parse(config.empty() ? "{}" : config);
    EXPECT_EQ(Gamed::RevokeTokens(redis, parsed, ann.PlayerId), 1);

    for (const std::string& token : {ann.Token, leaked})
        EXPECT_EQ(Statuses(*client, token, board), (std::vector<int>{401, 401, 401, 401, 401}));
    EXPECT_EQ(Statuses(*client, bob.Token, board), (std::vector<int>{200, 200, 204, 200, 200}));

    // The device itself signs in again, and its new token works on every route, its data intact.
    Player again = SignIn(*client, "device-ann", "Ann");
    EXPECT_EQ(again.PlayerId, ann.PlayerId);
    EXPECT_EQ(Call(*client, "GET", board + "around-me", again.Token).Body["player"]["value"], 2);
    EXPECT_EQ(Statuses(*client, again.Token, board), (std::vector<int>{200, 200, 200, 200, 200}));
    EXPECT_EQ(Statuses(*client, leaked, board)[0], 401);
}

INSTANTIATE_TEST_SUITE_P(Boards, Revocation, ::testing::Values("", R"({"boards": {"*": {"limitRise": false}}})"));

class Accounts : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_SERVICE(); }
};

TEST_F(Accounts, WrongSecretsLockOutOnlyTheAddressThatSentThem) {
    LocalGameService service(R"({"trustProxyHeader": true, "signInFailuresPerMinute": 5})");
    auto owner = ClientAt(service, "198.51.100.7");
    auto attacker = ClientAt(service, "203.0.113.9");
    ASSERT_EQ(SignInFrom(*owner, "device-ann").Status, 200);

    std::vector<int> attempts;
    for (int i = 0; i < 30; ++i) {
        attempts.push_back(SignInFrom(*attacker, "device-ann", "a-guess-of-16-chars-" + std::to_string(i)).Status);
        // The owner is never refused meanwhile, however many guesses came from elsewhere.
        if (i % 5 == 4) {
            EXPECT_EQ(SignInFrom(*owner, "device-ann").Status, 200) << "after " << i + 1 << " guesses";
        }
    }
    EXPECT_EQ(std::count(attempts.begin(), attempts.end(), 401), 5);
    EXPECT_EQ(std::count(attempts.begin(), attempts.end(), 429), 25);
    // The address that guessed is refused even the right secret, for this device only.
    EXPECT_EQ(SignInFrom(*attacker, "device-ann").Status, 429);
    EXPECT_EQ(SignInFrom(*attacker, "device-bob").Status, 200);
    // Without a trusted proxy the header is no one's word: every client is the connection's peer.
    LocalGameService direct;
    auto spoofing = ClientAt(direct, "192.0.2.1");
    auto plain = direct.Client();
    ASSERT_EQ(SignInFrom(*plain, "device-cat").Status, 200);
    for (int i = 0; i < 10; ++i) SignInFrom(*spoofing, "device-cat", "a-guess-of-16-chars-x");
    EXPECT_EQ(SignInFrom(*plain, "device-cat").Status, 429);
}

TEST_F(Accounts, NewAccountsAreLimitedPerAddressAndOverallWhileReturningPlayersSignIn) {
    LocalGameService service(
        R"({"trustProxyHeader": true, "newAccountsPerAddressPerHour": 3, "newAccountsPerMinute": 8})");
    auto returning = ClientAt(service, "198.51.100.7");
    ASSERT_EQ(SignInFrom(*returning, "device-old").Status, 200);

    struct Case {
        const char* Address;
        int Expected;
    };
    // One IPv6 subscriber's /64 counts as one address; the next /64 is another.
    const Case
        cases[] =
            {
                {"203.0.113.9", 200},       {"203.0.113.9", 200},       {"203.0.113.9", 200},
                {"203.0.113.9", 429},       {"2001:db8:1:2::1", 200},   {"2001:db8:1:2::ff", 200},
                {"2001:db8:1:2:a::1", 200}, {"2001:db8:1:2:f::9", 429}, {"2001:db8:1:3::1", 200},
                {"192.0.2.44", 429}, // the overall budget: eight made in this minute, with the returning one's
            };
    int made = 0;
    for (const auto& c : cases) {
        auto farmer = ClientAt(service, c.Address);
        Reply reply = SignInFrom(*farmer, "farmed-" + std::to_string(made++));
        EXPECT_EQ(reply.Status, c.Expected) << c.Address << " " << reply.Body;
        // A device that already has its player signs in whatever the budgets say.
        EXPECT_EQ(SignInFrom(*returning, "device-old").Status, 200);
        EXPECT_EQ(SignInFrom(*farmer, "device-old").Status, 200);
    }
    // Refused sign-ins made nothing.
    EXPECT_EQ(service.Redis({"EXISTS", "gs:dev:{farmed-3}"}), (std::vector<std::string>{"0"}));
}

TEST_F(Accounts, AccountsThatNeverScoreExpireAndOnesThatScoreStay) {
    LocalGameService service(R"({"unscoredAccountTtlSeconds": 7200})");
    auto client = service.Client();
    Player idle = SignIn(*client, "device-idle", "Idle");
    Player scorer = SignIn(*client, "device-scorer", "Scorer");
    Player saver = SignIn(*client, "device-saver", "Saver");
    auto ttl = [&](const std::string& key) { return std::stoll(service.Redis({"TTL", key}).at(0)); };
    for (const auto& [device, player] : {std::pair{"idle", idle}, {"scorer", scorer}, {"saver", saver}}) {
        EXPECT_GT(ttl("gs:dev:{device-" + std::string(device) + "}"), 7000);
        EXPECT_GT(ttl("gs:pl:{" + player.PlayerId + "}"), 7000);
    }
    ASSERT_EQ(Call(*client, "POST", std::string(Board) + "scores", scorer.Token, {{"value", 2}, {"submissionId", "1"}})
                  .Status,
              200);
    ASSERT_EQ(
        Call(*client, "PUT", "/v1/saves/slot", saver.Token, {{"data", ""}, {"playedTimeMs", 1}, {"version", 0}}).Status,
        200);
    for (const auto& [device, player] : {std::pair{"scorer", scorer}, {"saver", saver}}) {
        EXPECT_EQ(ttl("gs:dev:{device-" + std::string(device) + "}"), -1) << device;
        EXPECT_EQ(ttl("gs:pl:{" + player.PlayerId + "}"), -1) << device;
    }
    EXPECT_GT(ttl("gs:dev:{device-idle}"), 7000);
    // Signing in again keeps a scored account for good, and the same player.
    EXPECT_EQ(SignIn(*client, "device-scorer", "Scorer").PlayerId, scorer.PlayerId);
    EXPECT_EQ(ttl("gs:dev:{device-scorer}"), -1);
    EXPECT_EQ(ttl("gs:pl:{" + scorer.PlayerId + "}"), -1);

    // Gone once it expired: the device starts over as a new player.
    service.Redis({"PEXPIRE", "gs:dev:{device-idle}", "1"});
    service.Redis({"PEXPIRE", "gs:pl:{" + idle.PlayerId + "}", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(SignIn(*client, "device-idle", "Idle").PlayerId, idle.PlayerId);
}

} // namespace
